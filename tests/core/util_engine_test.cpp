// The Util operations on scene objects, paths, device state and the VM.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/scene_extensions.h"
#include "core/util.h"
#include "scripting/scripting_fixture.h"
#include "toolkit/box_collider.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_sprite.h"
#include "toolkit/ui_tweener.h"

namespace {

using shell::Util;

// Gives each test its own engine world, from which it takes frames, application state and, when
// asked for, a VM.
class UtilEngineTest : public ::testing::Test {
  protected:
    // Without a parent the object stays a root of the scene. The returned pointer is not owned by
    // the caller; a test that outlives the object's destruction needs a Handle instead.
    engine::SceneObject* Make(const char* name, engine::SceneObject* parent = nullptr) {
        auto* o = engine::SceneObject::Create(name);
        if (parent) o->GetTransform().SetParent(&parent->GetTransform());
        return o;
    }
    scriptingtest::World world;
};

TEST_F(UtilEngineTest, ChildAndPeerFollowSlashPathsIncludingInactiveObjects) {
    auto* root = Make("Root");
    auto* a = Make("A", root);
    auto* b = Make("B", a);
    auto* peer = Make("Peer", root);
    // An inactive object must still be found by its path, so the lookup cannot be limited to
    // active ones.
    b->SetActive(false);
    EXPECT_EQ(Util::Child(root, "A/B"), b);
    EXPECT_EQ(Util::Child(&root->GetTransform(), "A"), a);
    EXPECT_EQ(Util::Child(root, "A/C"), nullptr);
    // The cast picks an overload, since a bare nullptr would fit both the object and the transform
    // form.
    EXPECT_EQ(Util::Child(static_cast<engine::SceneObject*>(nullptr), "A"), nullptr);
    // The path is resolved from the parent of a, so a sibling is named without any leading step.
    EXPECT_EQ(Util::Peer(a, "Peer"), peer);
    EXPECT_EQ(Util::Peer(root, "A"), nullptr) << "a root has no parent";
}

TEST_F(UtilEngineTest, GetAndAddByTypeAndByName) {
    auto* root = Make("Root");
    auto* a = Make("A", root);
    EXPECT_EQ(Util::Get<toolkit::UIButton>(root, "A"), nullptr);
    auto* first = Util::Add<toolkit::UIButton>(a);
    // Adding the type again must leave one component on the object. The test does not settle
    // whether that is the first one kept or a new one, so first is never compared.
    auto* second = Util::Add<toolkit::UIButton>(&a->GetTransform());
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(a->GetComponents<toolkit::UIButton>().size(), 1u);
    EXPECT_EQ(Util::Get<toolkit::UIButton>(root, "A"), second);
    EXPECT_EQ(Util::Get<toolkit::UIButton>(&root->GetTransform(), "A"), second);
    (void)first;
    // Get throws on a null component, whereas Add on a null object returns null.
    EXPECT_THROW(Util::Get<toolkit::UIButton>(static_cast<engine::Component*>(nullptr), "A"),
                 std::invalid_argument);
    EXPECT_EQ(Util::Add<toolkit::UIButton>(static_cast<engine::SceneObject*>(nullptr)), nullptr);
    // The string form finds the type by its name and must reach the same component as the template
    // form. An unknown name gives null, not an exception.
    EXPECT_EQ(Util::Get(root, "A", "UIButton"), second);
    EXPECT_EQ(Util::Add(a, "NoSuchType"), nullptr);
}

TEST_F(UtilEngineTest, ClearChildDestroysEveryChildAtTheEndOfTheFrame) {
    auto* root = Make("Root");
    // Handles turn false once their objects are destroyed, where raw pointers would be left
    // dangling.
    engine::Handle<engine::SceneObject> a(Make("A", root)), b(Make("B", root));
    Util::ClearChild(&root->GetTransform());
    Util::ClearChild(nullptr);
    // Destruction is put off to the end of the frame, so the checks need one frame to pass first.
    world.Frames(1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(root->GetTransform().ChildCount(), 0u);
}

TEST_F(UtilEngineTest, GreyObjectSwitchesButtonsCollidersAndColourTweensAndGreysWidgets) {
    auto* root = Make("Root");
    auto* hidden = Make("Hidden", root);
    // Hiding the child checks that greying reaches inactive descendants as well as the object
    // itself.
    hidden->SetActive(false);
    auto* b1 = root->AddComponent<toolkit::UIButton>();
    auto* b2 = hidden->AddComponent<toolkit::UIButton>();
    auto* box = hidden->AddComponent<toolkit::BoxCollider>();
    auto* tint = root->AddComponent<toolkit::TweenColor>();
    auto* sprite = hidden->AddComponent<toolkit::UISprite>();
    auto* label = root->AddComponent<toolkit::UILabel>();
    // Controls are switched off while the sprite and label are only drawn grey, so the two groups
    // are checked through different properties. The second call must undo both.
    Util::GreyObject(root, true);
    EXPECT_FALSE(b1->Enabled());
    EXPECT_FALSE(b2->Enabled());
    EXPECT_FALSE(box->Enabled());
    EXPECT_FALSE(tint->Enabled());
    EXPECT_TRUE(sprite->isGrey());
    EXPECT_TRUE(label->isGrey());
    Util::GreyObject(root, false);
    EXPECT_TRUE(b1->Enabled());
    EXPECT_TRUE(b2->Enabled());
    EXPECT_TRUE(box->Enabled());
    EXPECT_TRUE(tint->Enabled());
    EXPECT_FALSE(sprite->isGrey());
    EXPECT_FALSE(label->isGrey());
}

TEST_F(UtilEngineTest, PathsAndDeviceState) {
    const std::string data = world.app().PersistentDataPath() + "/data";
    // DataPath ends in a slash, so a file name can be appended directly. GetRelativePath is the
    // same path with the file scheme in front.
    EXPECT_EQ(Util::DataPath(), data + "/");
    EXPECT_EQ(Util::GetRelativePath(), "file:///" + data + "/");
    EXPECT_EQ(Util::AppContentPath(), world.app().StreamingAssetsPath() + "/data/");
    EXPECT_TRUE(Util::NetAvailable());
    EXPECT_TRUE(Util::IsWifi());
    // Carrier data separates the two questions: the network is available, but it is not Wi-Fi.
    world.app().SetInternetReachability(
        engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(Util::NetAvailable());
    EXPECT_FALSE(Util::IsWifi());
    world.app().SetInternetReachability(engine::NetworkReachability::NotReachable);
    EXPECT_FALSE(Util::NetAvailable());
    EXPECT_EQ(Util::CheckRuntimeFile(), 0) << "not the editor";
}

TEST_F(UtilEngineTest, ClearMemoryCollectsTheVmAndUnloadsAssets) {
    int unloads = 0;
    // The hook counts asset unloads: one from the call made before a VM exists and one from the
    // call after.
    world.app().AddUnloadUnusedAssetsHook([&] { ++unloads; });
    Util::ClearMemory();  // no VM yet: only the assets
    EXPECT_EQ(unloads, 1);
    auto& lua = world.StartLua();
    // Builds 20'000 small tables and drops the only reference to them, so a full collection has
    // something to free and the byte count must fall.
    lua.DoString("junk = {} for i = 1, 20000 do junk[i] = { i } end junk = nil");
    const auto before = lua.MemoryBytes();
    Util::ClearMemory();
    EXPECT_LT(lua.MemoryBytes(), before);
    EXPECT_EQ(unloads, 2);
}

TEST_F(UtilEngineTest, RandomStaysInItsRanges) {
    // The upper bound is excluded for integers but allowed for doubles. If 6 could be drawn as
    // often as 3, 4 and 5, it would almost surely turn up in 2000 draws.
    for (int i = 0; i < 2000; ++i) {
        int n = Util::Random(3, 6);
        EXPECT_GE(n, 3);
        EXPECT_LT(n, 6);
        double r = Util::Random(0.5, 0.75);
        EXPECT_GE(r, 0.5);
        EXPECT_LE(r, 0.75);
    }
    // With equal bounds the integer range is empty, and the result is the lower bound.
    EXPECT_EQ(Util::Random(4, 4), 4);
    EXPECT_EQ(Util::Random(2.5, 2.5), 2.5);
}

TEST_F(UtilEngineTest, ScenePathsStartAtTheRoot) {
    auto* root = Make("Root");
    // The inner Make runs first, so Mid already hangs under Root when Leaf is attached to it.
    auto* leaf = Make("Leaf", Make("Mid", root));
    EXPECT_EQ(shell::SceneExtensions::GetPath(root->GetTransform()), "/Root");
    EXPECT_EQ(shell::SceneExtensions::GetPath(leaf->GetTransform()), "/Root/Mid/Leaf");
}

}  // namespace
