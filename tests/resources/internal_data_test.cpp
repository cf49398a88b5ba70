// The first-launch marker and the (never filled) lookups of InternalData.

#include "resources/internal_data.h"

#include <gtest/gtest.h>

#include "scripting/scripting_fixture.h"

namespace {

// Checks that InternalData registers itself when added, writes and saves its marker on the first
// frame, and unregisters when destroyed.
TEST(InternalDataTest, TheFirstFrameWritesTheMarkerAndClearsTheDownloadFlag) {
    scriptingtest::World world;
    // The flag is static; setting it first makes the clearing visible.
    shell::InternalData::downloadEx = true;
    auto* go = engine::SceneObject::Create("Internal");
    auto* data = go->AddComponent<shell::InternalData>();
    EXPECT_EQ(shell::InternalData::instance, data);
    // Adding the component sets the instance, but the marker waits for the first frame.
    EXPECT_FALSE(world.app().Settings().HasKey("FirstEnter"));
    world.Frames(1);
    EXPECT_EQ(world.app().Settings().GetInt("FirstEnter"), 1);
    EXPECT_FALSE(world.app().Settings().Dirty()) << "the store was saved";
    EXPECT_FALSE(shell::InternalData::downloadEx);
    EXPECT_EQ(data->GetStrData("anything"), "");
    EXPECT_EQ(data->GetTemplate("anything"), nullptr);
    EXPECT_TRUE(shell::InternalData::IsResComplete());
    engine::Object::DestroyImmediate(go);
    EXPECT_EQ(shell::InternalData::instance, nullptr);
}

}  // namespace
