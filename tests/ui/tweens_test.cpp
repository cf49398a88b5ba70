// Stepped counts on a toolkit label, the frame animation, the float tween, the spin and the
// pinned child, on the virtual clock (0.01 s frames unless a case says otherwise), and the
// label that cuts its text to its size.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/raster_test_util.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_test_world.h"
#include "toolkit/toolkit_components.h"
#include "toolkit/toolkit_test_world.h"
#include "toolkit/ui_label.h"
#include "ui/tweens/move_x.h"
#include "ui/tweens/rotate.h"
#include "ui/tweens/sh_tween.h"
#include "ui/tweens/tween_components.h"
#include "ui/tweens/ui_limit_label.h"
#include "ui/tweens/ui_movie.h"
#include "ui/tweens/ui_tween.h"

namespace {

using engine::SceneObject;

// --- SHTween ----------------------------------------------------------------------------------

struct CountCase {
    // One count from the text a label starts with to a number, spread over a time and changing
    // once per interval.
    const char* name;
    std::string startText;
    int number;
    float time;
    float interval;
    // Texts are noted when they differ from the one before, so setting the same text again adds
    // nothing.
    std::vector<std::string> shown;  // every text the label took, in order
    bool logsParseError;
};
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class CountTest : public ::testing::TestWithParam<CountCase> {};

// The label is watched frame by frame for 3 s of virtual time, longer than the longest count in
// the table, which takes 1 s. Afterwards the component must be gone from the object.
TEST_P(CountTest, ShowsEachStepAndRemovesItselfAtTheTarget) {
    const CountCase& c = GetParam();
    uitest::UiWorld world(64, 32, 0.01);
    toolkit::ToolkitComponents::Register();
    shell::TweenComponents::Register();
    SceneObject* go = SceneObject::Create("Gold");
    auto* label = go->AddComponent<toolkit::UILabel>();
    label->SetText(c.startText);
    world.Frames();
    enginetest::LogCapture log;
    int actions = 0;
    auto* tween =
        shell::SHTween::ScrollNumberTo(go, c.number, c.time, c.interval, [&] { ++actions; });
    ASSERT_NE(tween, nullptr);
    std::vector<std::string> shown;
    // Read after the call, so a text set inside ScrollNumberTo itself would not be listed; the
    // steps are expected in later frames.
    std::string last = label->text;
    for (int i = 0; i < 300; ++i) {
        // The text is looked at before each frame, which is why one more look is needed after the
        // loop for a change made by the last frame.
        if (label->text != last) shown.push_back(last = label->text);
        world.Frames();
    }
    if (label->text != last) shown.push_back(label->text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(go->GetComponent<shell::SHTween>(), nullptr);
    bool parseError = false;
    for (const auto& m : log.Errors())
        parseError = parseError || m == "String could not be parsed.";
    EXPECT_EQ(parseError, c.logsParseError);
    // At least one call is required in each case, even where the number was already shown and no
    // text changes.
    EXPECT_GE(actions, 1);
}

// The number of steps is time over interval: 0.2 / 0.05 = 4 steps take 100 down by 25 each, and 1
// / 0.05 = 20 steps take 0 up by 5 each. Ten over 0.15 / 0.05 = 3 steps gives no whole share,
// hence 3, 7 and 10.
INSTANTIATE_TEST_SUITE_P(
    Table, CountTest,
    ::testing::Values(
        CountCase{"DownFromHundred", "100", 0, 0.2f, 0.05f, {"75", "50", "25", "0"}, false},
        CountCase{"UpToHundredInTwentySteps",
                  "0",
                  100,
                  1,
                  0.05f,
                  {"5",  "10", "15", "20", "25", "30", "35", "40", "45", "50",
                   "55", "60", "65", "70", "75", "80", "85", "90", "95", "100"},
                  false},
        // Already there: shown once (the same text) and gone.
        CountCase{"ToTheValueShown", "40", 40, 1, 0.05f, {}, false},
        // A share that rounds past the target is held at it.
        CountCase{"RoundingPastTheTargetStopsAtIt", "0", 10, 0.15f, 0.05f, {"3", "7", "10"}, false},
        CountCase{"NotANumberCountsFromZero", "lots", 20, 0.1f, 0.05f, {"10"}, true},
        // A time of 0 would divide by zero: the target at once.
        CountCase{"ZeroTimeShowsTheTargetAtOnce", "5", 9, 0, 0.05f, {"9"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The last argument of ScrollNumberTo is the delay between a step's action and the moment its
// value appears. The two lists of times are then compared pair by pair.
TEST(Count, WithADelayTheActionRunsAtEachStepAndItsValueShowsLater) {
    uitest::UiWorld world(64, 32, 0.01);
    toolkit::ToolkitComponents::Register();
    SceneObject* go = SceneObject::Create("Gold");
    auto* label = go->AddComponent<toolkit::UILabel>();
    label->SetText("0");
    world.Frames();
    std::vector<double> called, shownAt;
    // Three steps, 0.3 / 0.1, each with its value 0.1 s later, fit well into the 0.6 s that the 60
    // frames below cover.
    shell::SHTween::ScrollNumberTo(
        go, 30, 0.3f, 0.1f, [&] { called.push_back(engine::Time::CurrentTime()); }, 0.1f);
    std::string last = label->text;
    for (int i = 0; i < 60; ++i) {
        world.Frames();
        if (label->text != last) {
            last = label->text;
            shownAt.push_back(engine::Time::CurrentTime());
        }
    }
    // One call per step, each value shown 0.1 s after its call.
    ASSERT_EQ(called.size(), 3u);
    ASSERT_EQ(shownAt.size(), 3u);
    // The tolerance is one and a half frames of 0.01 s, since a change can only be seen at a
    // frame.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(shownAt[i] - called[i], 0.1, 0.015) << i;
    EXPECT_EQ(label->text, "30");
}

// The call returns null and leaves no component behind on the object, so a caller must check the
// result before using it.
TEST(Count, AnInactiveObjectGetsNoCount) {
    uitest::UiWorld world;
    SceneObject* go = SceneObject::Create("Gold");
    go->SetActive(false);
    EXPECT_EQ(shell::SHTween::ScrollNumberTo(go, 3, 1), nullptr);
    EXPECT_EQ(go->GetComponent<shell::SHTween>(), nullptr);
}

// An exception from the action must not stop the step that called it: the value still reaches 30
// and the component still removes itself.
TEST(Count, ARaisingActionIsLoggedAtEachStepAndTheCountStillEnds) {
    uitest::UiWorld world(64, 32, 0.01);
    toolkit::ToolkitComponents::Register();
    SceneObject* go = SceneObject::Create("Gold");
    auto* label = go->AddComponent<toolkit::UILabel>();
    label->SetText("0");
    world.Frames();
    enginetest::LogCapture log;
    shell::SHTween::ScrollNumberTo(go, 30, 0.3f, 0.1f, [] { throw std::runtime_error("no gold"); });
    world.Frames(60);
    EXPECT_EQ(label->text, "30");
    EXPECT_EQ(go->GetComponent<shell::SHTween>(), nullptr);
    // Three steps, 0.3 / 0.1, so exactly three copies of the same message.
    EXPECT_EQ(log.Errors(), std::vector<std::string>(3, "SHTween 'Gold': action failed: no gold"));
    // The label counts again.
    int actions = 0;
    // A second count on the same object, now from 30 down to 0, has 0.1 / 0.05 = 2 steps and so
    // two action calls.
    ASSERT_NE(shell::SHTween::ScrollNumberTo(go, 0, 0.1f, 0.05f, [&] { ++actions; }), nullptr);
    world.Frames(30);
    EXPECT_EQ(label->text, "0");
    EXPECT_EQ(actions, 2);
}

// --- UIMovie ----------------------------------------------------------------------------------

class MovieTest : public ::testing::Test {
  protected:
    MovieTest() {
        engine::UIComponents::Register();
        shell::TweenComponents::Register();
        SceneObject* canvas = SceneObject::Create("Canvas", engine::TransformKind::Rect);
        canvas->AddComponent<engine::Canvas>();
        go = SceneObject::Create("Movie", engine::TransformKind::Rect);
        go->GetTransform().SetParent(&canvas->GetTransform(), false);
        image = go->AddComponent<engine::Image>();
        // The sprites are 10, 20 and 30 wide, so the image's size tells which frame set it. The
        // fixture owns them; the movie is given plain pointers.
        for (int i = 0; i < 3; ++i)
            frames.push_back(std::make_unique<engine::Sprite>(
                "f" + std::to_string(i), engine::Rect{0, 0, 10.0f * (i + 1), 10}));
        movie = go->AddComponent<shell::UIMovie>();
        for (auto& f : frames) movie->SpriteFrames.emplace_back(f.get());
        movie->action = [this] { actions.push_back(engine::Time::CurrentTime()); };
    }
    // Without a sprite the result is "-", so the tests can call this before the movie has shown
    // anything.
    std::string Shown() const { return image->sprite() ? image->sprite()->Name() : "-"; }

    uitest::UiWorld world{64, 32, 0.01};
    std::vector<std::unique_ptr<engine::Sprite>> frames;
    SceneObject* go = nullptr;
    engine::Image* image = nullptr;
    shell::UIMovie* movie = nullptr;
    std::vector<double> actions;
};

TEST_F(MovieTest, AForwardPlayWithoutLoopEndsOnTheLastFrameAndCallsTheActionOnce) {
    world.Frames();
    movie->Play();
    std::vector<std::string> shown;
    // The 100 frames make 1 s, well past the end at about 0.63 s, so a second call of the action
    // or a wrap to the first frame would show.
    for (int i = 0; i < 100; ++i) {
        world.Frames();
        // Only changes are kept. The test for empty comes first because back() on an empty vector
        // is undefined.
        if (shown.empty() || shown.back() != Shown()) shown.push_back(Shown());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"f0", "f1", "f2"}));
    // This must be an ASSERT, since the next check reads the first element.
    ASSERT_EQ(actions.size(), 1u);
    // Three frame changes at a little over 0.2 s each.
    EXPECT_NEAR(actions[0], 0.63, 0.05);
    EXPECT_FALSE(movie->IsPlaying);
    // Native size of the last frame.
    EXPECT_FLOAT_EQ(static_cast<engine::RectTransform&>(go->GetTransform()).SizeDelta().x, 30);
}

// Playing backwards from the first frame has nowhere to go. The 0.3 s run is longer than one frame
// change of a little over 0.2 s, so the movie has had time to notice the end.
TEST_F(MovieTest, ReverseFromTheFirstFrameStopsWithoutTheAction) {
    world.Frames();
    movie->Stop();
    movie->PlayReverse();
    world.Frames(30);
    EXPECT_FALSE(movie->IsPlaying);
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(Shown(), "f0");
}

TEST_F(MovieTest, LoopingWrapsAtBothEnds) {
    movie->Loop = true;
    // Set before the first frame; no Play call follows, so the movie starts on its own.
    movie->AutoPlay = true;
    std::vector<std::string> shown;
    // 0.9 s: four changes of a little over 0.2 s.
    for (int i = 0; i < 90; ++i) {
        world.Frames();
        if (shown.empty() || shown.back() != Shown()) shown.push_back(Shown());
    }
    ASSERT_GE(shown.size(), 5u);
    // Extra changes are dropped, so the comparison covers the first five sprites whether or not a
    // further change fell inside the 0.9 s.
    shown.resize(5);
    EXPECT_EQ(shown, (std::vector<std::string>{"f0", "f1", "f2", "f0", "f1"}));
    // The direction changes while the movie runs, so the list starts with f1, where the forward
    // play had arrived, and wraps from f0 to f2.
    movie->PlayReverse();
    shown.clear();
    for (int i = 0; i < 90; ++i) {
        world.Frames();
        if (shown.empty() || shown.back() != Shown()) shown.push_back(Shown());
    }
    ASSERT_GE(shown.size(), 5u);
    shown.resize(5);
    EXPECT_EQ(shown, (std::vector<std::string>{"f1", "f0", "f2", "f1", "f0"}));
    // A looping movie has no end in either direction, so the action is not called.
    EXPECT_TRUE(actions.empty());
}

TEST_F(MovieTest, ARaisingActionIsLoggedAndTheMovieStillStopsAndPlaysAgain) {
    // The exception is raised at the end of the play, and the movie must still be stopped and rest
    // on the last sprite.
    movie->action = [] { throw std::runtime_error("no sound"); };
    world.Frames();
    enginetest::LogCapture log;
    movie->Play();
    world.Frames(100);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"UIMovie 'Movie': action failed: no sound"});
    EXPECT_FALSE(movie->IsPlaying);
    EXPECT_EQ(Shown(), "f2");
    movie->action = [this] { actions.push_back(engine::Time::CurrentTime()); };
    // Rewind shows the first sprite at once, before any frame runs, and also starts the movie
    // again: no Play call is needed for the second run to end on f2.
    movie->Rewind();
    EXPECT_EQ(Shown(), "f0");
    world.Frames(100);
    EXPECT_EQ(actions.size(), 1u);
    EXPECT_EQ(Shown(), "f2");
}

// --- UITween ----------------------------------------------------------------------------------

TEST(UITweenTest, ASecondToLeavesOnlyTheSecondRunningAndDestroyingKillsIt) {
    uitest::UiWorld world(64, 32, 0.1);
    shell::TweenComponents::Register();
    SceneObject* go = SceneObject::Create("T");
    auto* t = go->AddComponent<shell::UITween>();
    std::vector<float> first, second;
    auto a = t->To([&](float v) { first.push_back(v); }, 0, 10, 1);
    world.Frames(2);
    auto b = t->To([&](float v) { second.push_back(v); }, 100, 200, 1);
    // Counted after the second To, so any later growth would mean that the replaced tween still
    // runs.
    const std::size_t firstCount = first.size();
    world.Frames(5);
    EXPECT_EQ(first.size(), firstCount);
    EXPECT_FALSE(a->IsActive());
    // Not complete although no longer active: the tween was stopped on its way and did not jump to
    // its end value.
    EXPECT_FALSE(a->IsComplete());
    ASSERT_FALSE(second.empty());
    // Five frames are about half of the second, so the value must lie strictly between the two
    // ends.
    EXPECT_GT(second.back(), 100);
    EXPECT_LT(second.back(), 200);
    // Without a setter there is nothing to drive, and the result is null.
    EXPECT_EQ(t->To(nullptr, 0, 1, 1), nullptr);
    engine::Object::Destroy(go);
    world.Frames();
    // Taken one frame after the destruction, so the check concerns the frames that follow it.
    const std::size_t secondCount = second.size();
    world.Frames(3);
    EXPECT_EQ(second.size(), secondCount);
    // The tween can still be asked for its state after its owner is gone, and it reports that it
    // no longer runs.
    EXPECT_FALSE(b->IsActive());
}

// --- UILimitLabel -----------------------------------------------------------------------------

// In DejaVu Sans Mono every character is one advance wide: the label takes three characters a
// line and one or two lines.
TEST(LimitLabel, CutsWhatDoesNotFitToTheLinesThatDoLessOneCharacterAndAnEllipsis) {
    // Declared before the world and so destroyed after it, because the label in that world is
    // given a plain pointer to the font.
    auto mono = rastertest::LoadFont(rastertest::kDejaVuSansMono, "mono");
    ASSERT_NE(mono, nullptr) << "fonts-dejavu-core is missing (scripts/install-deps.sh)";
    toolkittest::ToolkitWorld w;
    shell::TweenComponents::Register();
    toolkit::UIPanel* panel = w.Panel("Panel");
    auto* label = toolkittest::ToolkitWorld::Under("Name", &panel->Owner())
                      ->AddComponent<shell::UILimitLabel>();
    label->SetFont(mono.get());
    label->SetFontSize(20);
    // One glyph is enough to measure, since all characters of this font have the same advance.
    const float advance = mono->Glyph(U'a', 20)->advance;
    const float line = mono->Metrics(20).lineHeight;
    // Three characters fit on a line, so "abcdefgh" on one line keeps "abc", loses the last one
    // and becomes "ab...". On two lines "abc" and "def" fit, which gives "abc" and "de...". The
    // literals with byte escapes are split before a following letter because a hex escape takes in
    // every hex digit after it: "\xa9d" would be read as one escape.
    const struct {
        const char* text;
        int lines;
        const char* shown;
    } cases[] = {
        {"abc", 1, "abc"},
        {"abcdefgh", 1, "ab..."},
        {"abcdefgh", 2, "abc\nde..."},
        // The last character goes whole, however many bytes it has.
        {"ab\xc3\xa9"
         "d",
         1, "ab..."},
        {"ab\xe2\x82\xac"
         "d",
         1, "ab..."},
        {"a\xc3\xa9"
         "b",
         1,
         "a\xc3\xa9"
         "b"},
        {"\xd0\xb0\xd0\xb1\xd0\xb2\xd0\xb3", 1, "\xd0\xb0\xd0\xb1..."},
    };
    for (const auto& c : cases) {
        // The sizes are cut to whole pixels and then get one more, so exactly three characters and
        // the wanted number of lines fit despite the rounding.
        label->SetDimensions(static_cast<int>(3 * advance) + 1,
                             static_cast<int>(c.lines * line) + 1);
        // limit() writes the shortened text back to the label, so each case has to set its full
        // text again.
        label->SetText(c.text);
        label->limit();
        EXPECT_EQ(label->text, c.shown) << c.text << " in " << c.lines;
    }
}

// --- Rotate and MoveX -------------------------------------------------------------------------

struct SpinCase {
    const char* name;
    int frames;
    double timeScale;
    // The running total, which is not wrapped at 360: 40 frames from 30 degrees give 30 + 400 =
    // 430.
    float yaw;  // world y angle afterwards, degrees
};
void PrintTo(const SpinCase& c, std::ostream* os) {
    *os << c.name;
}

class RotateTest : public ::testing::TestWithParam<SpinCase> {};

// 0.1 s frames: 10 degrees a frame at a time scale of 1, from where the object stood.
TEST_P(RotateTest, SpinsAboutTheWorldYAxisFromItsFirstAngle) {
    const SpinCase& c = GetParam();
    uitest::UiWorld world(64, 32, 0.1);
    shell::TweenComponents::Register();
    SceneObject* go = SceneObject::Create("Coin");
    // The tilt of 20 degrees about x shows which axis is used: turning about the world's y axis
    // leaves it unchanged, as checked below.
    go->GetTransform().SetEulerAngles({20, 30, 0});
    auto* rotate = go->AddComponent<shell::Rotate>();
    // The time scale slows the turn: six frames at 0.5 give 30 degrees, from 30 to 60, and at 0
    // the object keeps its first angle.
    engine::Time::SetTimeScale(c.timeScale);
    world.Frames(c.frames);
    // The time scale is static and shared by the whole program, so it is put back before the
    // checks and the next test.
    engine::Time::SetTimeScale(1);
    EXPECT_NEAR(rotate->angle.y, c.yaw, 1e-3);
    EXPECT_NEAR(rotate->angle.x, 20, 1e-3);
    const engine::Vector3 e = go->GetTransform().EulerAngles();
    // The transform may report 70 for a total of 430, so the two are compared modulo 360. Adding
    // 720 keeps the first argument of fmod positive for the largest yaw in the table: 70 - 430 +
    // 720 = 360, which leaves 0.
    EXPECT_NEAR(std::fmod(e.y - c.yaw + 720, 360), 0, 1e-2) << e.y;
    EXPECT_NEAR(e.x, 20, 1e-2);
    EXPECT_NEAR(e.z, 0, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Table, RotateTest,
                         ::testing::Values(SpinCase{"OneFrame", 1, 1, 40},
                                           SpinCase{"FiveFrames", 5, 1, 80},
                                           SpinCase{"PastAFullTurn", 40, 1, 430},
                                           SpinCase{"HalfTimeHalfTheTurn", 6, 0.5, 60},
                                           SpinCase{"PausedStaysPut", 6, 0, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MoveX, PinsTheImageChildAtXMinusOneAndAHalfLevelWithItsObject) {
    uitest::UiWorld world;
    shell::TweenComponents::Register();
    SceneObject* go = SceneObject::Create("Marker");
    go->GetTransform().SetPosition({3, 2, 5});
    // A parent that is both moved and scaled tells world from local coordinates: the image's local
    // (1, 1, 1) lies at world (5, 4, 7) before it is pinned.
    go->GetTransform().SetLocalScale({2, 2, 2});
    SceneObject* image = SceneObject::Create("Image");
    image->GetTransform().SetParent(&go->GetTransform(), false);
    image->GetTransform().SetLocalPosition({1, 1, 1});
    // A sibling with the same local position, which must stay where it is. Both children are plain
    // scene objects that differ in name and in order.
    SceneObject* other = SceneObject::Create("Other");
    other->GetTransform().SetParent(&go->GetTransform(), false);
    other->GetTransform().SetLocalPosition({1, 1, 1});
    go->AddComponent<shell::MoveX>();
    // Compares world positions. It reads the image's transform, so it must not be called after the
    // image is destroyed.
    auto expectAt = [&](engine::Vector3 want) {
        const engine::Vector3 at = image->GetTransform().Position();
        EXPECT_NEAR(at.x, want.x, 1e-4);
        EXPECT_NEAR(at.y, want.y, 1e-4);
        EXPECT_NEAR(at.z, want.z, 1e-4);
    };
    world.Frames();
    // The x of -1.5 and the z of 0 are fixed in the world, whatever the parent's place and scale;
    // the y of 2 is the parent's.
    expectAt({-1.5f, 2, 0});
    EXPECT_EQ(other->GetTransform().LocalPosition(), engine::Vector3(1, 1, 1));
    // Every frame: it follows its object's height and stays pinned when the image is moved.
    go->GetTransform().SetPosition({-7, -4, 9});
    image->GetTransform().SetLocalPosition({5, 5, 5});
    world.Frames();
    expectAt({-1.5f, -4, 0});
    // Without an image child it does nothing.
    engine::Object::Destroy(image);
    // With the image gone, the remaining child must not be moved in its place.
    world.Frames(2);
    EXPECT_EQ(other->GetTransform().LocalPosition(), engine::Vector3(1, 1, 1));
}

}  // namespace
