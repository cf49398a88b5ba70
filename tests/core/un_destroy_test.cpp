// UnDestroy keeps its object (and children) across single-mode scene loads from the object's
// first frame on; objects without it go with their scene.

#include <gtest/gtest.h>

#include "core/un_destroy.h"
#include "engine/scene_manager.h"
#include "engine/transform.h"
#include "support/shell/shell_world.h"

namespace {

TEST(UnDestroyTest, KeepsItsObjectAndChildrenAcrossSceneLoadsFromItsFirstFrame) {
    testsupport::ShellWorld env;
    env.WriteScene("next", testsupport::SceneWithObject("NextRoot"));
    engine::SceneObject* kept = engine::SceneObject::Create("Kept");
    engine::SceneObject* child = engine::SceneObject::Create("Child");
    child->GetTransform().SetParent(&kept->GetTransform(), false);
    kept->AddComponent<shell::UnDestroy>();
    engine::SceneObject::Create("Dropped");
    env.Frames();

    env.runtime->Scenes().LoadScene("next");
    env.Frames();
    EXPECT_NE(engine::SceneObject::Find("Kept"), nullptr);
    EXPECT_NE(engine::SceneObject::Find("Kept/Child"), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("Dropped"), nullptr);
    EXPECT_NE(engine::SceneObject::Find("NextRoot"), nullptr);
}

}  // namespace
