// The fog of war: the grid's data in and out (Base64 bytes, JSON change pairs), the brush laid
// transposed and clipped at the grid's edges, the stepped pass with its blend factor ramp and
// texture swap on the virtual clock, the immediate stamp, the plane's placement, the player
// position probe, and bad data, missing brushes and proxies off the map.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/json.h"
#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/mesh_renderer.h"
#include "render/fog/fog_grid.h"
#include "render/fog/fog_of_war_player.h"
#include "render/fog/fog_render.h"
#include "render_test_util.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

using namespace engine;
using shell::BrushStamp;
using shell::FogBrush;
using shell::FogGrid;
using shell::FogRender;

// Puts no limit on the length, so the tests can also encode grids that are a byte short or long.
std::string Encode(const std::vector<std::uint8_t>& bytes) {
    return base::Base64Encode(base::ByteView(bytes.data(), bytes.size()));
}

// A whole grid at one opacity: 255 is full fog, 0 is clear.
std::vector<std::uint8_t> Bytes(std::uint8_t fill) {
    return std::vector<std::uint8_t>(FogGrid::kCells, fill);
}

// The pairs of GetFogData's JSON text.
std::vector<std::pair<int, int>> Pairs(const std::string& text) {
    // Empty text means that no cell changed. It is handled before parsing, since an empty string
    // is not valid JSON.
    std::vector<std::pair<int, int>> out;
    if (text.empty()) return out;
    for (const auto& p : base::Json::parse(text))
        out.emplace_back(p[0].get<int>(), p[1].get<int>());
    return out;
}

// A brush with the same alpha in every pixel. At the default of 1 it clears each cell it touches
// completely.
std::shared_ptr<const FogBrush> SolidBrush(int w, int h, float a = 1) {
    auto b = std::make_shared<FogBrush>();
    b->width = w;
    b->height = h;
    b->alpha.assign(static_cast<std::size_t>(w * h), a);
    return b;
}

// The grid has 128 * 128 = 16384 cells. Before any data is given, the bytes compared against are
// 0, so the initial 250 counts as a change in every cell.
TEST(FogGridTest, AFreshGridReportsEveryCellAtItsInitialOpacity) {
    FogGrid g;
    const auto pairs = Pairs(g.GetFogData());
    ASSERT_EQ(pairs.size(), 16384u);
    EXPECT_EQ(pairs.front(), std::make_pair(0, 250));
    EXPECT_EQ(pairs.back(), std::make_pair(16383, 250));
    EXPECT_FLOAT_EQ(g.Alpha(77), 250.0f / 255.0f);
}

// The cast wraps i * 7 at 256, and as 7 is odd every byte value occurs; cell 37, for one, gets 259
// - 256 = 3. The opacity may be one off after its trip through a float alpha, which is also the
// difference that GetFogData does not report.
TEST(FogGridTest, EveryByteComesBackAsItWentInSoNothingIsReported) {
    std::vector<std::uint8_t> bytes(FogGrid::kCells);
    for (int i = 0; i < FogGrid::kCells; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    FogGrid g;
    ASSERT_TRUE(g.SetFogData(Encode(bytes)));
    EXPECT_EQ(g.GetFogData(), "");
    for (int i = 0; i < FogGrid::kCells; ++i) {
        EXPECT_EQ(g.LastByte(i), bytes[static_cast<std::size_t>(i)]);
        EXPECT_LE(std::abs(g.Opacity(i) - bytes[static_cast<std::size_t>(i)]), 1) << i;
    }
}

TEST(FogGridTest, ChangedCellsAreReportedInCellOrderUntilTheNextData) {
    FogGrid g;
    ASSERT_TRUE(g.SetFogData(Encode(Bytes(255))));
    // Cell 131 is set before 130, so the sorted result shows that the order comes from the cells
    // and not from the calls.
    g.SetAlpha(131, 12 / 255.0f);
    g.SetAlpha(130, 0);
    g.SetAlpha(500, 254 / 255.0f);  // one step is no change
    EXPECT_EQ(g.GetFogData(), "[[130,0],[131,12]]");
    EXPECT_EQ(g.GetFogData(), "[[130,0],[131,12]]") << "reading does not forget";
    // New data replaces both the opacities and the bytes they are compared with, so the earlier
    // changes are gone from the report.
    ASSERT_TRUE(g.SetFogData(Encode(Bytes(255))));
    EXPECT_EQ(g.GetFogData(), "");
}

// One refused input. The name becomes the suffix of the test's name, so it must hold only letters,
// digits or underscores; fault is a part of the expected error text.
struct BadData {
    const char* name;
    std::string text;
    const char* fault;
};

class FogBadDataTest : public ::testing::TestWithParam<BadData> {};

TEST_P(FogBadDataTest, ChangesNothingAndSaysWhy) {
    FogGrid g;
    ASSERT_TRUE(g.SetFogData(Encode(Bytes(40))));
    // Leaves one pending change, [[9,0]], so the test can tell whether the refused data touched
    // the current alpha, the last given bytes, or both.
    g.SetAlpha(9, 0);
    const std::string before = g.GetFogData();
    const auto s = g.SetFogData(GetParam().text);
    ASSERT_FALSE(s);
    EXPECT_NE(s.Error().find(GetParam().fault), std::string::npos) << s.Error();
    EXPECT_EQ(g.GetFogData(), before);
    EXPECT_EQ(g.LastByte(5), 40);
    EXPECT_EQ(g.Alpha(9), 0);
}

// Faults come from two stages: text that does not decode, and text that decodes to the wrong
// number of bytes. Empty text is valid Base64 for zero bytes, so it fails at the second stage.
INSTANTIATE_TEST_SUITE_P(
    Data, FogBadDataTest,
    ::testing::Values(
        BadData{"NotBase64", "not base64 at all!", "is not Base64"},
        BadData{"MisplacedPadding", "AA==AAAA", "is not Base64"},
        BadData{"Empty", "", "holds 0 bytes, not the 16384 cells"},
        BadData{"OneByteShort", Encode(std::vector<std::uint8_t>(16383, 1)), "holds 16383 bytes"},
        BadData{"OneByteLong", Encode(std::vector<std::uint8_t>(16385, 1)), "holds 16385 bytes"}),
    [](const ::testing::TestParamInfo<BadData>& i) { return std::string(i.param.name); });

// Rows of the brush run along x and columns along y, each centred by half the brush's size. Pixel
// (column 3, row 1) has alpha 0.8 and lands on x = 64 - 1 + 1 = 64, y = 32 - 2 + 3 = 33, leaving
// an alpha of 0.2 there.
TEST(BrushStampTest, TheBrushLiesTransposedAroundTheProxyCell) {
    // A 4 wide, 2 high brush whose pixel (column j, row i) clears (j + 4i + 1) / 10.
    auto b = std::make_shared<FogBrush>();
    b->width = 4;
    b->height = 2;
    for (int i = 0; i < 8; ++i) b->alpha.push_back((i + 1) / 10.0f);
    FogGrid g;
    ASSERT_TRUE(g.SetFogData(Encode(Bytes(255))));
    BrushStamp stamp(b, {0.5f, 0.25f});  // cell (64, 32)
    EXPECT_EQ(stamp.Finish(g), 8);
    // Row i lands on x = 64 − 1 + i, column j on y = 32 − 2 + j.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(g.Alpha(63 + i + 128 * (30 + j)), 1 - (j + 4 * i + 1) / 10.0f)
                << "row " << i << " column " << j;
    // Counts the whole grid, so a cell changed outside the 2 by 4 footprint would show.
    EXPECT_EQ(Pairs(g.GetFogData()).size(), 8u);
}

// A brush alpha of 0.2 stands for a remaining fog of 0.8. The cells are already at 0, and the
// stamp keeps the lower value.
TEST(BrushStampTest, FogIsOnlyEverThinned) {
    FogGrid g;
    ASSERT_TRUE(g.SetFogData(Encode(Bytes(0))));
    BrushStamp(SolidBrush(3, 3, 0.2f), {0.5f, 0.5f}).Finish(g);
    EXPECT_EQ(g.GetFogData(), "") << "a weak brush cannot bring clear fog back";
}

// The brush covers x 124 to 131, of which 124 to 127 exist: 4 columns by 8 rows are 32 cells.
// Cells are numbered x + 128 * y, so without the clipping x = 128 in row 60 would become x = 0 in
// row 61.
TEST(BrushStampTest, AtTheRightEdgeOnlyCellsInsideTheGridAreStamped) {
    FogGrid g;
    ASSERT_TRUE(g.SetFogData(Encode(Bytes(255))));
    BrushStamp stamp(SolidBrush(8, 8), {1.0f, 0.5f});  // cell (128, 64): half off the grid
    EXPECT_EQ(stamp.Finish(g), 32);
    for (const auto& [cell, v] : Pairs(g.GetFogData())) {
        EXPECT_EQ(v, 0);
        EXPECT_GE(cell % 128, 124) << "no cell at the left edge of the next row";
        EXPECT_GE(cell / 128, 60);
        EXPECT_LT(cell / 128, 68);
    }
}

// Finish returns the number of grid cells stamped, not of brush pixels: 16384 out of six million.
TEST(BrushStampTest, ABrushFarLargerThanTheGridStampsEachCellOnce) {
    FogGrid g;
    ASSERT_TRUE(g.SetFogData(Encode(Bytes(255))));
    BrushStamp stamp(SolidBrush(2000, 3000), {0.5f, 0.5f});
    EXPECT_EQ(stamp.Finish(g), 16384);
    EXPECT_EQ(Pairs(g.GetFogData()).size(), 16384u);
    EXPECT_EQ(g.Opacity(0), 0);
}

// Infinity and NaN have no cell, and 1e30 is finite but far beyond the range of an int. Such
// positions must be turned away before any conversion to a cell index, as converting them is
// undefined behaviour in C++.
TEST(BrushStampTest, AProxyOffAnyNumberStampsNothing) {
    FogGrid g;
    for (engine::Vector2 p : {engine::Vector2{1.0f / 0.0f, 0.5f}, engine::Vector2{0.5f, NAN},
                              engine::Vector2{1e30f, 1e30f}}) {
        BrushStamp stamp(SolidBrush(8, 8), p);
        EXPECT_FALSE(stamp.OnMap());
        EXPECT_EQ(stamp.Finish(g), 0);
    }
    // The position is valid here; it is the brush of zero width and height that leaves nothing to
    // stamp.
    BrushStamp empty(std::make_shared<FogBrush>(), {0.5f, 0.5f});
    EXPECT_EQ(empty.Finish(g), 0);
}

// The fog plane in a scene: a mesh renderer with a fog material, a brush texture, a main
// camera looking down at 45 degrees.
class FogRenderTest : public rendertest::RenderFixture {
  protected:
    // The fog plane is placed along the main camera's view, and the player probe casts its ray
    // from that camera, so both need it in the scene with its tag.
    FogRenderTest() : fogMaterial("Fog", "Custom/FogOfWar") {
        auto* cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform().SetPosition({0, 10, 0});
        cam->GetTransform().SetRotation(Quaternion::Euler(45, 0, 0));
        cam->AddComponent<Camera>();
    }
    // Keeps the object inactive until the material and brush are in place, because activation
    // creates the textures and starts the first pass. The brush may be null, which gives a plane
    // that clears nothing.
    FogRender* MakeFog(Texture2D* brush) {
        auto* o = SceneObject::Create("Fog");
        o->SetActive(false);
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(&fogMaterial);
        auto* fog = o->AddComponent<FogRender>();
        fog->blobTex = brush;
        o->SetActive(true);
        return fog;
    }
    // Reads the plane's own material copy; the blend factor is not written to fogMaterial.
    float Blend(const FogRender& f) const { return f.fogRenderMaterial->GetFloat("BlendFactor"); }

    Material fogMaterial;
    std::unique_ptr<Texture2D> brush64 =
        rendertest::AlphaTexture(64, 64, [](int, int) { return 1.0f; });
};

TEST_F(FogRenderTest, CreationMakesTheTexturesBindsThemAndStartsAPassAtCellZero) {
    FogRender* fog = MakeFog(brush64.get());
    EXPECT_EQ(FogRender::Instance(), fog);
    ASSERT_EQ(fog->fogTex.size(), 2u);
    EXPECT_EQ(fog->fogTex[0]->Width(), 128);
    EXPECT_EQ(fog->currentFogTex(), fog->fogTex[0].Get());
    Material* m = fog->fogRenderMaterial.Get();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, &fogMaterial) << "the plane's own copy";
    EXPECT_EQ(m->GetTexture("FogTex0"), fog->fogTex[0].Get());
    EXPECT_EQ(m->GetTexture("FogTex1"), fog->fogTex[1].Get());
    EXPECT_EQ(fog->fogTex[1]->GetPixel(5, 5).a, 250.0f / 255.0f);
    // The stamped cell drops to 0, which equals the byte it is compared with while no data has
    // been given, so it leaves the report instead of appearing in it as cleared.
    EXPECT_EQ(Pairs(fog->GetFogData()).size(), 16384u - 1) << "one cell stamped at creation";
    Frames(3);
    // The first pass thinned the quarter of the brush that lies on the grid around (0, 0);
    // those cells now equal the bytes last given (none: 0) and are not reported, the
    // untouched ones are, at 250.
    int cleared = 0;
    // A 64 by 64 brush centred on cell (0, 0) covers -32 to 31 on both axes. Only 0 to 31 lies on
    // the grid, hence 32 * 32 = 1024 cleared cells.
    for (int cell = 0; cell < FogGrid::kCells; ++cell)
        if (fog->Grid().Opacity(cell) == 0) {
            ++cleared;
            EXPECT_LT(cell % 128, 32);
            EXPECT_LT(cell / 128, 32);
        }
    EXPECT_EQ(cleared, 32 * 32);
    const auto pairs = Pairs(fog->GetFogData());
    EXPECT_EQ(pairs.size(), 16384u - 32 * 32);
    for (const auto& [cell, v] : pairs) EXPECT_EQ(v, 250);
    // After the pass the texture that is now current shows it: cell (0, 0) is the bottom left.
    EXPECT_EQ(fog->currentFogTexIndex, 1);
    // Pixel rows count from the top and grid rows from the bottom, so grid row 0 is pixel row 127.
    EXPECT_EQ(fog->currentFogTex()->GetPixel(0, 127).a, 0);
    EXPECT_EQ(fog->currentFogTex()->GetPixel(0, 0).a, 250.0f / 255.0f);
    ASSERT_TRUE(fog->Grid().SetFogData(Encode(Bytes(200))));
    EXPECT_EQ(fog->GetFogData(), "");

    // The instance pointer must go back to null with its object, or later callers would reach a
    // destroyed component.
    Object::DestroyImmediate(&fog->Owner());
    EXPECT_EQ(FogRender::Instance(), nullptr);
}

TEST_F(FogRenderTest, APassRampsTheBlendFactorOverFourFramesThenSwapsTheTextures) {
    FogRender* fog = MakeFog(brush64.get());
    Frames(3);  // the first pass is over
    // Init comes before the proxy moves because positions are taken relative to the map size: 64
    // of 128 is 0.5, the middle of the grid.
    fog->Init({128, 128});
    fog->SetFogData(Encode(Bytes(255)));
    const int before = fog->currentFogTexIndex;
    // Counts the texture's fully clear pixels, which shows how far the pass has reached in what is
    // drawn.
    auto cleared = [](const engine::Texture2D* t) {
        int n = 0;
        for (int y = 0; y < t->Height(); ++y)
            for (int x = 0; x < t->Width(); ++x) n += t->GetPixel(x, y).a == 0;
        return n;
    };
    fog->SetProxyPosition({64, 0, 64});  // 64 × 64 cells, all inside
    std::vector<float> blends;
    std::vector<int> index, shownCleared, fadingInCleared;
    for (int f = 0; f < 7; ++f) {
        Frames(1);
        blends.push_back(Blend(*fog));
        index.push_back(fog->currentFogTexIndex);
        // The textures are looked up by their slot in each frame, because the swap changes which
        // texture sits in which slot.
        engine::Material* m = fog->fogRenderMaterial.Get();
        shownCleared.push_back(cleared(m->GetTexture("FogTex0")));
        fadingInCleared.push_back(cleared(m->GetTexture("FogTex1")));
    }
    // The factor climbs by a quarter per frame and stays at 1 for the fifth, in which the last
    // cells are stamped. The sixth frame swaps the textures and sets it back to 0 together, so the
    // picture does not jump.
    EXPECT_EQ(blends, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 0, 0}));
    EXPECT_EQ(index,
              (std::vector<int>{before, before, before, before, before, 1 - before, 1 - before}));
    EXPECT_EQ(Pairs(fog->GetFogData()).size(), 4096u);
    // While the ramp runs, the texture it fades in (FogTex1) takes what the pass has cleared
    // so far and the shown one (FogTex0) stays; at the end the faded-in one is shown, whole, so
    // the picture never steps back.
    EXPECT_EQ(shownCleared, (std::vector<int>{0, 0, 0, 0, 0, 4096, 4096}));
    // The first frame stamps one cell and later ones up to 1024 each: 1, 1025, 2049, 3073, then
    // the remaining 1023. Only five entries are compared, as FogTex1 holds the other texture after
    // the swap.
    EXPECT_EQ(std::vector<int>(fadingInCleared.begin(), fadingInCleared.begin() + 5),
              (std::vector<int>{1, 1025, 2049, 3073, 4096}));
    EXPECT_EQ(fog->fogRenderMaterial->GetTexture("FogTex0"), fog->currentFogTex());
}

TEST_F(FogRenderTest, MovesDuringAPassLeadToExactlyOneMorePass) {
    FogRender* fog = MakeFog(brush64.get());
    Frames(3);
    fog->Init({128, 128});
    int swaps = 0;
    int last = fog->currentFogTexIndex;
    // One swap marks one finished pass, so counting index changes counts the passes.
    auto frame = [&] {
        Frames(1);
        if (fog->currentFogTexIndex != last) ++swaps;
        last = fog->currentFogTexIndex;
    };
    fog->SetProxyPosition({20, 0, 20});
    frame();
    fog->SetProxyPosition({40, 0, 40});
    frame();
    fog->SetProxyPosition({60, 0, 60});
    frame();
    fog->SetProxyPosition({80, 0, 80});
    // Thirty frames leave room for the second pass and for any further one that should not come.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(swaps, 2);
    // The second pass read the proxy when it began: the last position.
    EXPECT_EQ(fog->Grid().Opacity(80 + 128 * 80), 0);
}

// The map is 256 units wide over 128 cells, so one cell spans two units and position 128 is cell
// 64. No frame runs after the call, so the stamp, the swap and the blend reset all happen inside
// it.
TEST_F(FogRenderTest, AnImmediateStampUpdatesBothTexturesAtOnce) {
    FogRender* fog = MakeFog(brush64.get());
    Frames(3);
    fog->Init({256, 256});
    fog->SetFogData(Encode(Bytes(255)));
    // The immediate stamp leaves the stored proxy position and its dirty flag alone, so it does
    // not set off a stepped pass.
    const Vector2 proxy = fog->proxyPosition;
    const int before = fog->currentFogTexIndex;
    fog->SetProxyPositionImmediate({128, 0, 128});  // cell (64, 64)
    EXPECT_EQ(fog->currentFogTexIndex, 1 - before);
    EXPECT_EQ(Blend(*fog), 0);
    EXPECT_EQ(fog->proxyPosition, proxy);
    EXPECT_FALSE(fog->proxyPositionDirty);
    // Both textures must show the cleared cell; otherwise the fog would return there when the next
    // pass fades between them.
    for (const auto& t : fog->fogTex) EXPECT_EQ(t->GetPixel(64, 127 - 64).a, 0);
}

TEST_F(FogRenderTest, BadFogDataIsRefusedBeforeAnythingChanges) {
    FogRender* fog = MakeFog(brush64.get());
    Frames(3);
    fog->SetFogData(Encode(Bytes(100)));
    const auto pixels = fog->fogTex[0]->Pixels();
    // The grid reports bad data through its return value, while FogRender turns it into an
    // exception. The character @ is not in the Base64 alphabet.
    EXPECT_THROW(fog->SetFogData("@@@@"), std::invalid_argument);
    try {
        fog->SetFogData(Encode(std::vector<std::uint8_t>(100, 0)));
        FAIL() << "a short grid is refused";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(),
                     "FogRender.SetFogData: the fog data holds 100 bytes, not the 16384 cells of "
                     "the grid");
    }
    EXPECT_EQ(fog->fogTex[0]->Pixels(), pixels);
    // The report stays empty, so the cells still match the bytes of 100 given before the two
    // refused calls.
    EXPECT_EQ(fog->GetFogData(), "");
    Frames(2);
}

TEST_F(FogRenderTest, InitLaysThePlaneOverTheMapAlongTheCamerasView) {
    FogRender* fog = MakeFog(brush64.get());
    fog->Init({300, 200});
    EXPECT_EQ(fog->MapSize, Vector2(300, 200));
    // The plane's scale is a tenth of the map's size on each axis: 300 / 10 = 30 and 200 / 10 =
    // 20.
    const Vector3 s = fog->GetTransform().LocalScale();
    EXPECT_FLOAT_EQ(s.x, 30);
    EXPECT_FLOAT_EQ(s.z, 20);
    // The camera looks along (0, −1, 1)/√2: 200 up that line from the map's centre.
    const Vector3 p = fog->GetTransform().LocalPosition();
    // The map's centre is (150, 0, 100). Going back against the view raises y and lowers z by the
    // same amount, so a height of 200 also means 200 off z, which gives -100.
    EXPECT_NEAR(p.x, 150, 1e-3);
    EXPECT_NEAR(p.y, 200, 1e-3);
    EXPECT_NEAR(p.z, 100 - 200, 1e-3);
}

TEST_F(FogRenderTest, WithoutABrushNoFogIsClearedAndTheFrameGoesOn) {
    FogRender* fog = MakeFog(nullptr);
    // The missing brush is reported on creation, once, and not again for each pass.
    ASSERT_EQ(log.Of(LogType::Warning).size(), 1u);
    EXPECT_EQ(log.Of(LogType::Warning)[0],
              "FogRender 'Fog': no brush texture (blobTex); no fog is cleared until one is set");
    fog->Init({128, 128});
    fog->SetFogData(Encode(Bytes(255)));
    fog->SetProxyPosition({64, 0, 64});
    Frames(5);
    EXPECT_EQ(fog->GetFogData(), "");
    // A brush given later is used from the next pass on.
    fog->SetBlobTex(brush64.get());
    // The position is set again because the earlier request was used up without a brush; setting
    // the brush alone is not shown to start a pass. Eight frames cover the six that a pass needs
    // up to its swap.
    fog->SetProxyPosition({64, 0, 64});
    Frames(8);
    EXPECT_EQ(Pairs(fog->GetFogData()).size(), 4096u);
}

// A map size of zero gives no finite position on the grid, so both the stepped and the immediate
// way stamp nothing. They share one warning, which keeps a proxy that moves every frame from
// flooding the log.
TEST_F(FogRenderTest, AProxyBeforeInitClearsNothingAndSaysSoOnce) {
    FogRender* fog = MakeFog(brush64.get());
    Frames(3);
    fog->SetFogData(Encode(Bytes(255)));
    fog->SetProxyPosition({10, 0, 10});  // MapSize is still zero
    fog->SetProxyPositionImmediate({10, 0, 10});
    Frames(5);
    EXPECT_EQ(fog->GetFogData(), "");
    const auto warnings = log.Of(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("off the map"), std::string::npos);
}

TEST_F(FogRenderTest, APlayerMarksWhereItsObjectMeetsTheGround) {
    FogRender* fog = MakeFog(brush64.get());
    auto* ground = SceneObject::Create("Ground");
    ground->SetLayer(8);
    // The box is 1 high and centred at -0.5, so its top face, where the ray lands, is at y = 0.
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {1000, 1, 1000};
    auto* player = SceneObject::Create("Hero");
    player->GetTransform().SetPosition({10, 3, 20});
    auto* p = player->AddComponent<shell::FogOfWarPlayer>();
    p->FogOfWarPlane = &fog->GetTransform();
    // The number picks the material property to write, here _Player2_Pos.
    p->Number = 2;
    Frames(2);
    const Vector4 at = fog->fogRenderMaterial->GetVector("_Player2_Pos");
    // The camera's ray from (0, 10, 0) through the hero goes on down to the ground, 10/7 of
    // the way to the hero and beyond.
    EXPECT_NEAR(at.x, 10 * 10 / 7.0, 1e-2);
    EXPECT_NEAR(at.y, 0, 1e-3);
    EXPECT_NEAR(at.z, 20 * 10 / 7.0, 1e-2);
    EXPECT_EQ(at.w, 0);

    ground->SetLayer(0);
    // Clearing the old value first makes a new write visible. It stays zero, so a ray that meets
    // nothing on layer 8 leaves the property untouched.
    fog->fogRenderMaterial->SetVector("_Player2_Pos", {});
    Frames(2);
    EXPECT_EQ(fog->fogRenderMaterial->GetVector("_Player2_Pos"), Vector4{}) << "layer 8 only";
}

}  // namespace
