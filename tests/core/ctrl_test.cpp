// The procedure controller: finding procedures (script classes first), the scene-loading
// switch with its one-frame wait, and what is current while a switch runs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boot/proc_init.h"
#include "boot/proc_init_battle_test.h"
#include "core/ctrl.h"
#include "core/game_manager.h"
#include "core/lua_proc.h"
#include "engine/engine_test_util.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "resources/resource_manager.h"
#include "support/shell/shell_world.h"
#include "update/proc_update.h"

namespace {

using enginetest::LogCapture;
using testsupport::ShellWorld;

// Notes each hook with the frame it ran in.
class RecordingProc : public shell::Proc {
  public:
    explicit RecordingProc(std::string name) : name_(std::move(name)) {}
    std::string type() const override { return name_; }
    void process() override { Note("process"); }
    // Counted rather than put in the journal, so the exact journal comparisons do not depend on
    // how many fixed steps a frame runs.
    void fixedUpdate() override { ++fixedSteps; }
    void onBegin(const shell::ProcParams& params) override {
        Note("onBegin");
        lastParams = params;
    }
    void onEnd() override { Note("onEnd"); }

    void Note(const std::string& hook) {
        // The text is built when the hook runs, so an onBegin in frame 5 gives "onBegin@5". F() in
        // the fixture must keep the same format.
        journal.push_back(hook + "@" + std::to_string(engine::Time::FrameCount()));
    }

    std::vector<std::string> journal;
    shell::ProcParams lastParams;
    int fixedSteps = 0;

  private:
    std::string name_;
};

class CtrlTest : public ::testing::Test {
  protected:
    // The fixture keeps its own shared pointers to the two procedures, so a test can read their
    // journals whether or not they are current. The closing frame also means that a test which
    // samples Frame() counts from after start-up.
    void SetUp() override {
        facade().AddManager<shell::ResourceManager>(shell::ManagerName::Resource);
        game = env.Game();
        procA = std::make_shared<RecordingProc>("ProcA");
        procB = std::make_shared<RecordingProc>("ProcB");
        game->ctrl().insertProc(procA);
        game->ctrl().insertProc(procB);
        env.Frames();  // every component has started
    }
    shell::AppFacade& facade() { return env.facade(); }
    std::int64_t Frame() const { return engine::Time::FrameCount(); }
    std::string F(const char* hook, std::int64_t frame) {
        return std::string(hook) + "@" + std::to_string(frame);
    }

    // Declared first and so destroyed last. The raw game pointer refers to a manager of this world
    // and is of no use once env is gone.
    ShellWorld env;
    shell::GameManager* game = nullptr;
    std::shared_ptr<RecordingProc> procA;
    std::shared_ptr<RecordingProc> procB;
};

TEST_F(CtrlTest, TheBuiltInProceduresAreRegisteredUnderTheirNames) {
    shell::Ctrl& ctrl = game->ctrl();
    EXPECT_NE(dynamic_cast<shell::ProcUpdate*>(ctrl.findProc("ProcUpdate").get()), nullptr);
    EXPECT_NE(dynamic_cast<shell::ProcInit*>(ctrl.findProc("ProcInit").get()), nullptr);
    EXPECT_NE(dynamic_cast<shell::ProcInitBattleTest*>(ctrl.findProc("ProcInitBattleTest").get()),
              nullptr);
    // A name nobody registered gives a null pointer instead of an exception, and the lookup is
    // case-sensitive, as the next check shows.
    EXPECT_EQ(ctrl.findProc("ProcTestGuide"), nullptr);
    EXPECT_EQ(ctrl.findProc("procupdate"), nullptr);
    // The same object every time: built-in procedures are reused across switches.
    EXPECT_EQ(ctrl.findProc("ProcUpdate"), ctrl.findProc("ProcUpdate"));
}

TEST_F(CtrlTest, InsertingATakenNameIsRefused) {
    EXPECT_THROW(game->ctrl().insertProc(std::make_shared<RecordingProc>("ProcA")),
                 std::invalid_argument);
    EXPECT_THROW(game->ctrl().insertProc(std::make_shared<RecordingProc>("ProcInit")),
                 std::invalid_argument);
    // A refused insertion must leave the earlier registration untouched, so the name still finds
    // the fixture's object.
    EXPECT_EQ(game->ctrl().findProc("ProcA"), procA);
}

TEST_F(CtrlTest, WithoutASceneListOnBeginComesOneFrameLaterAndNothingIsCurrentMeanwhile) {
    // Sampled before the request, because the expected hooks are given as offsets from the frame
    // in which the switch was asked for.
    const std::int64_t start = Frame();
    game->ChangeState("ProcA", std::nullopt, {shell::ScriptValue(7), shell::ScriptValue("x")});
    EXPECT_EQ(game->CurrentState(), nullptr);
    EXPECT_EQ(game->CurrentStateName(), std::nullopt);
    EXPECT_TRUE(procA->journal.empty());

    env.Frames();
    ASSERT_EQ(game->CurrentState(), procA);
    EXPECT_EQ(game->CurrentStateName(), "ProcA");
    // Begun in the routine phase of the next frame, so its first process is the frame after.
    EXPECT_EQ(procA->journal, (std::vector<std::string>{F("onBegin", start + 1)}));
    ASSERT_EQ(procA->lastParams.size(), 2u);
    EXPECT_EQ(procA->lastParams[0].AsInt(), 7);
    EXPECT_EQ(procA->lastParams[1].AsString(), "x");

    env.Frames(2);
    EXPECT_EQ(procA->journal,
              (std::vector<std::string>{F("onBegin", start + 1), F("process", start + 2),
                                        F("process", start + 3)}));
    // Only a lower bound is checked, since the number of fixed steps depends on how the step
    // length relates to the frame time.
    EXPECT_GT(procA->fixedSteps, 0);
}

TEST_F(CtrlTest, TwoScenesLoadOneAfterTheOtherAndOnBeginWaitsAFrameAfterBoth) {
    env.WriteScene("first", testsupport::SceneWithObject("FirstRoot"));
    env.WriteScene("second", testsupport::SceneWithObject("SecondRoot"));
    // A plain root in the scene that is open now. Unlike the "GameManager" host, it is expected to
    // disappear when "first" replaces the open scenes.
    engine::SceneObject::Create("OldRoot");
    auto& scenes = env.runtime->Scenes();
    const std::int64_t start = Frame();

    // Both loads finish inside this call: the scene checks below run before another frame is
    // stepped. Only onBegin is left for the next frame.
    game->ChangeState("ProcA", std::vector<std::string>{"first", "second"}, {});
    // The first scene replaced the open ones, the second was added; the host survived.
    ASSERT_EQ(scenes.SceneCount(), 2u);
    EXPECT_EQ(scenes.GetSceneAt(0)->Name(), "first");
    EXPECT_EQ(scenes.GetSceneAt(1)->Name(), "second");
    EXPECT_NE(engine::SceneObject::Find("FirstRoot"), nullptr);
    EXPECT_NE(engine::SceneObject::Find("SecondRoot"), nullptr);
    EXPECT_TRUE(procA->journal.empty());
    EXPECT_EQ(game->CurrentState(), nullptr);

    env.Frames();
    EXPECT_EQ(engine::SceneObject::Find("OldRoot"), nullptr);
    EXPECT_NE(engine::SceneObject::Find("GameManager"), nullptr);
    EXPECT_EQ(procA->journal, (std::vector<std::string>{F("onBegin", start + 1)}));
    EXPECT_EQ(game->CurrentState(), procA);
}

TEST_F(CtrlTest, AnUnknownNameEndsTheOldProcedureLogsWrongTypeAndLeavesNoneCurrent) {
    game->ChangeState("ProcA");
    // The first frame runs onBegin and the second the first process, so the procedure is fully
    // running when the bad request comes.
    env.Frames(2);
    ASSERT_EQ(game->CurrentState(), procA);
    LogCapture log;
    const std::int64_t at = Frame();
    // The old procedure is ended before the name turns out to be unknown. That is why onEnd
    // carries the frame of this call and why there is no falling back to ProcA.
    game->ChangeState("NoSuchProc");
    EXPECT_EQ(procA->journal.back(), F("onEnd", at));
    EXPECT_EQ(log.Messages(engine::LogType::Error),
              (std::vector<std::string>{"Wrong Type: NoSuchProc"}));
    const std::size_t before = procA->journal.size();
    env.Frames(3);
    EXPECT_EQ(game->CurrentState(), nullptr);
    EXPECT_EQ(procA->journal.size(), before);  // nothing runs until the next good switch
}

TEST_F(CtrlTest, SwitchingEndsTheCurrentProcedureBeforeTheNextOneBegins) {
    game->ChangeState("ProcA");
    env.Frames();
    // The old procedure's onEnd runs inside ChangeState, in this frame, while the new one's
    // onBegin waits for the next. With a request in frame 5 that is onEnd@5 for ProcA and
    // onBegin@6 for ProcB.
    const std::int64_t at = Frame();
    game->ChangeState("ProcB");
    EXPECT_EQ(procA->journal.back(), F("onEnd", at));
    env.Frames();
    EXPECT_EQ(procB->journal, (std::vector<std::string>{F("onBegin", at + 1)}));
    EXPECT_EQ(game->CurrentState(), procB);
}

TEST_F(CtrlTest, RequestingTheCurrentBuiltInProcedureEndsAndBeginsTheSameObjectAgain) {
    const std::int64_t start = Frame();
    game->ChangeState("ProcA");
    env.Frames();
    game->ChangeState("ProcA");
    env.Frames();
    // With start = 1 the journal is onBegin@2, onEnd@2, onBegin@3. There is no process entry,
    // because onBegin comes after the process phase of its frame and the second request ends the
    // procedure before another frame is stepped.
    EXPECT_EQ(procA->journal,
              (std::vector<std::string>{F("onBegin", start + 1), F("onEnd", start + 1),
                                        F("onBegin", start + 2)}));
    EXPECT_EQ(game->CurrentState(), procA);
}

TEST_F(CtrlTest, ASecondSwitchDuringTheFirstDoesNotCancelItAndTheLastToFinishStaysCurrent) {
    env.WriteScene("slow", testsupport::SceneWithObject("SlowRoot"));
    const std::int64_t start = Frame();
    game->ChangeState("ProcA", std::vector<std::string>{"slow"}, {});
    // At this point two switches are pending, each waiting for its own onBegin. Neither procedure
    // is current yet.
    game->ChangeState("ProcB");
    // A was not current yet, so the second request ended nothing.
    EXPECT_TRUE(procA->journal.empty());
    env.Frames();
    // Both procedures begin in the same frame, in the order of the requests, so ProcB is set last
    // and stays current. The exact comparison also shows that ProcA gets no onEnd although ProcB
    // displaced it, so code in onEnd cannot count on running after overlapping switches.
    EXPECT_EQ(procA->journal, (std::vector<std::string>{F("onBegin", start + 1)}));
    EXPECT_EQ(procB->journal, (std::vector<std::string>{F("onBegin", start + 1)}));
    EXPECT_EQ(game->CurrentState(), procB);
    EXPECT_NE(engine::SceneObject::Find("SlowRoot"), nullptr);
}

}  // namespace
