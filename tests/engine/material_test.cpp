// The JSON forms of materials, meshes and sprite atlases.
#include "engine/material.h"

#include <gtest/gtest.h>

#include "engine/mesh.h"
#include "engine/sprite_atlas.h"
#include "support/test_support.h"

namespace {

using namespace engine;

TEST(MaterialTest, ReadsPropertiesAndCopiesThem) {
    auto m = Material::Parse("m", R"({"shader":"Fog","renderQueue":3000,"floats":{"_Alpha":0.5},
        "colors":{"_Color":[0.1,0.2,0.3,0.4]},"vectors":{"_Offset":[1,2]},"keywords":["FOG_ON"]})",
                             "m.json");
    ASSERT_TRUE(m) << m.Error();
    // The result wraps a pointer to the material, so the first star opens the result and the
    // second follows the pointer.
    Material& mat = **m;
    EXPECT_EQ(mat.Shader(), "Fog");
    EXPECT_EQ(mat.renderQueue, 3000);
    EXPECT_EQ(mat.GetFloat("_Alpha"), 0.5f);
    EXPECT_EQ(mat.GetColor("_Color"), Color(0.1f, 0.2f, 0.3f, 0.4f));
    // The JSON gives two numbers for a four-part vector; the parts left out become zero.
    EXPECT_EQ(mat.GetVector("_Offset"), (Vector4{1, 2, 0, 0}));
    EXPECT_TRUE(mat.IsKeywordEnabled("FOG_ON"));
    EXPECT_FALSE(mat.HasProperty("_Missing"));

    // The copy has its own name, instance id and property values: setting _Alpha to 1 on it leaves
    // the 0.5 of the source as it was.
    Material copy(mat);
    copy.SetFloat("_Alpha", 1);
    EXPECT_EQ(copy.Name(), "m (Instance)");
    EXPECT_EQ(copy.GetFloat("_Alpha"), 1.0f);
    EXPECT_EQ(mat.GetFloat("_Alpha"), 0.5f);
    EXPECT_NE(copy.InstanceId(), mat.InstanceId());
}

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

// One faulty JSON text and a fragment that its error must contain. The name becomes part of the
// test name, so it must be unique and free of spaces and punctuation.
struct BadForm {
    const char* name;
    int kind;  // 0 material, 1 mesh, 2 atlas
    const char* text;
    const char* fault;
};

class BadFormTest : public ::testing::TestWithParam<BadForm> {};

TEST_P(BadFormTest, IsOneFaultNamingTheSourceAndTheMember) {
    const auto& p = GetParam();
    // Stays empty if the text parses without a fault or if kind is none of the three, and the
    // assertion below then fails.
    std::string error;
    if (p.kind == 0) error = Material::Parse("x", p.text, "b!x.json").Error();
    if (p.kind == 1) error = Mesh::Parse("x", p.text, "b!x.json").Error();
    if (p.kind == 2) error = SpriteAtlas::Parse("x", p.text, "b!x.json").Error();
    ASSERT_FALSE(error.empty());
    // rfind with position 0 can match only at the very start, so this checks that the error begins
    // with the source name.
    EXPECT_EQ(error.rfind("b!x.json", 0), 0u) << error;
    EXPECT_NE(error.find(p.fault), std::string::npos) << error;
}

// Each text breaks one rule. With a single vertex only index 0 is valid, so index 1 is the
// smallest that fails. 4294967296 is 2^32, whose low 32 bits are all zero. A float ends near
// 3.4e38, so 1e39 is a fine double but too large for a vertex or a material value.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadFormTest,
    ::testing::Values(
        BadForm{"MaterialUnknownKey", 0, R"({"shadr":"x"})", "unknown key \"shadr\""},
        BadForm{"MaterialShortColor", 0, R"({"colors":{"_Color":[1,2]}})",
                "colors._Color: expected an array of 3 to 4"},
        BadForm{"MaterialTextureNumber", 0, R"({"textures":{"_MainTex":5}})",
                "textures._MainTex: expected a string"},
        BadForm{"MaterialQueue", 0, R"({"renderQueue":99999})", "renderQueue"},
        BadForm{"MeshIndexOutOfRange", 1, R"({"vertices":[[0,0,0]],"triangles":[0,0,1]})",
                "index 1 is out of range"},
        // Past the int range: once narrowed to the valid index 0.
        BadForm{"MeshIndexPastInt", 1, R"({"vertices":[[0,0,0]],"triangles":[0,0,4294967296]})",
                "index 4294967296 is out of range"},
        // Past a float: once an infinite vertex.
        BadForm{"MeshVertexPastFloat", 1, R"({"vertices":[[0,0,1e39]]})",
                "vertices[0]: 1e+39 is out of range for a float"},
        BadForm{"MaterialFloatPastFloat", 0, R"({"floats":{"_Cutoff":-1e39}})",
                "-1e+39 is out of range for a float"},
        BadForm{"MeshNotTriples", 1, R"({"vertices":[[0,0,0]],"triangles":[0,0]})",
                "multiple of 3"},
        BadForm{"MeshUvCount", 1, R"({"vertices":[[0,0,0],[1,1,1]],"uv":[[0,0]]})",
                "uv: expected one per vertex"},
        BadForm{"MeshBadVertex", 1, R"({"vertices":[[0,0]]})", "vertices[0]"},
        BadForm{"AtlasNoTexture", 2, R"({"sprites":[]})", "texture"},
        BadForm{
            "AtlasDuplicate", 2,
            R"({"texture":"t","sprites":[{"name":"a","rect":[0,0,1,1]},{"name":"a","rect":[0,0,1,1]}]})",
            "appears twice"},
        BadForm{"AtlasNegative", 2, R"({"texture":"t","sprites":[{"name":"a","rect":[0,0,-1,1]}]})",
                "negative size"}),
    [](const auto& info) { return std::string(info.param.name); });

// The box runs from the least to the greatest value on each axis, whichever vertex they come from.
// On y that is -2 to 4, so the centre is (-2 + 4) / 2 = 1 and the size 4 - (-2) = 6. The mesh has
// no triangles, and the bounds don't need them.
TEST(MeshTest, BoundsEncloseTheVertices) {
    auto m = Mesh::Parse("m", R"({"vertices":[[-1,0,2],[3,4,2],[1,-2,6]]})", "m.json");
    ASSERT_TRUE(m) << m.Error();
    Bounds b = (*m)->GetBounds();
    EXPECT_EQ(b.center.x, 1);
    EXPECT_EQ(b.center.y, 1);
    EXPECT_EQ(b.center.z, 4);
    EXPECT_EQ(b.size.x, 4);
    EXPECT_EQ(b.size.y, 6);
    EXPECT_EQ(b.size.z, 4);
}

}  // namespace
