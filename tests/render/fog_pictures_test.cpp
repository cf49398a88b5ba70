// The fog plane's pictures for a person: the current fog texture and the blended result as
// PNG below the persistent data directory, north at the top, and names that would leave it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/files.h"
#include "engine/app.h"
#include "engine/material.h"
#include "engine/mesh_renderer.h"
#include "engine/texture2d.h"
#include "render/fog/fog_pictures.h"
#include "render/fog/fog_render.h"
#include "render_test_util.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using shell::FogPictures;
using shell::FogRender;

class FogPicturesTest : public rendertest::RenderFixture {
  protected:
    FogPicturesTest() : fogMaterial("Fog", "Custom/FogOfWar") {
        fs::create_directories(dir_ / "pkg");
        AppOptions o;
        o.packagePath = dir_ / "pkg";
        o.home = dir_ / "home";
        o.logToFile = false;
        app_ = std::make_unique<App>(o);
        auto* obj = SceneObject::Create("Fog");
        obj->SetActive(false);
        obj->AddComponent<MeshRenderer>()->SetSharedMaterial(&fogMaterial);
        fog = obj->AddComponent<FogRender>();
        fog->blobTex = brush.get();
        obj->SetActive(true);
        fog->Init({128, 128});
        // All fog, then the 8 × 8 brush clears cells 60..67 of rows 100..107 at once.
        fog->SetFogData(std::string(21844, '/') + "/w==");
        fog->SetProxyPositionImmediate({64, 0, 104});
    }

    std::unique_ptr<Texture2D> Read(const std::string& file) {
        const fs::path path = fs::path(app_->PersistentDataPath()) / file;
        auto png = base::ReadAllBytes(path);
        if (!png) return nullptr;
        auto t = Texture2D::DecodePng(file, *png, path.string());
        return t ? std::move(*t) : nullptr;
    }

    testsupport::TempDir dir_;
    std::unique_ptr<App> app_;
    Material fogMaterial;
    std::unique_ptr<Texture2D> brush = rendertest::AlphaTexture(8, 8, [](int, int) { return 1; });
    FogRender* fog = nullptr;
};

// The blended picture's pixel over the centre of a cell (x from the west, row from the south).
Color CellColor(const Texture2D& picture, int x, int row) {
    const int k = FogPictures::kPixelsPerCell;
    return picture.GetPixel(x * k + k / 2, (127 - row) * k + k / 2);
}

TEST_F(FogPicturesTest, WritesTheFogTextureAndTheBlendNorthUp) {
    fog->fogRenderMaterial->SetColor("_Color", {0.2f, 0.4f, 0.6f, 0.5f});
    ASSERT_TRUE(FogPictures::Write(*fog, "shots/map"));
    const auto texture = Read("shots/map-fog.png");
    const auto blended = Read("shots/map-blended.png");
    ASSERT_TRUE(texture && blended);
    ASSERT_EQ(texture->Width(), 128);
    EXPECT_EQ(texture->Pixels(), fog->currentFogTex()->Pixels());
    ASSERT_EQ(blended->Width(), 128 * FogPictures::kPixelsPerCell);
    ASSERT_EQ(blended->Height(), 128 * FogPictures::kPixelsPerCell);

    const Color g = FogPictures::kGround;
    // Bilinear, as the plane reads its texture: cells whose neighbours match come out exact.
    for (const auto& [x, row] : {std::pair{61, 101}, {66, 106}}) {
        const Color c = CellColor(*blended, x, row);
        EXPECT_NEAR(c.r, g.r, 1 / 255.0f) << x << "," << row;
        EXPECT_NEAR(c.b, g.b, 1 / 255.0f) << x << "," << row;
    }
    // Full fog in the material's colour at half its opacity over the ground.
    for (const auto& [x, row] : {std::pair{63, 24}, {58, 103}, {69, 103}, {63, 98}, {63, 109}}) {
        const Color c = CellColor(*blended, x, row);
        EXPECT_NEAR(c.r, 0.2f * 0.5f + g.r * 0.5f, 1 / 255.0f) << x << "," << row;
        EXPECT_NEAR(c.b, 0.6f * 0.5f + g.b * 0.5f, 1 / 255.0f) << x << "," << row;
        EXPECT_EQ(c.a, 1);
    }
}

TEST_F(FogPicturesTest, ANameOutsideTheDataDirectoryWritesNothing) {
    for (const std::string name : {"", "/tmp/fog", "../fog", "shots/../../fog"}) {
        EXPECT_FALSE(FogPictures::Write(*fog, name)) << name;
        const auto errors = log.Of(LogType::Error);
        ASSERT_FALSE(errors.empty()) << name;
        EXPECT_NE(errors.back().find("must be a relative path below the persistent data"),
                  std::string::npos)
            << errors.back();
    }
    EXPECT_FALSE(fs::exists(dir_ / "home" / "fog-fog.png"));
    EXPECT_FALSE(fs::exists("/tmp/fog-fog.png"));
}

}  // namespace
