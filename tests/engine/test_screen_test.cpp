// A whole test screen through layout and rasterizer: text in six scripts, a clipped panel
// with soft edges, blended quads. Set BRAKMOR_PICTURES=DIR to keep the picture for a look.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "engine/raster/rasterizer.h"
#include "engine/text/text_layout.h"
#include "engine/texture2d.h"
#include "raster_test_util.h"

namespace {

using namespace engine;
using rastertest::AddQuad;
using rastertest::At;

struct Sample {
    const char* language;
    const char* text;
};

// The loading screen's "Checking update" and "Downloading resources" in six scripts.
const std::vector<Sample> kSamples = {
    {"English", "Checking update · Downloading resources 42%"},
    {"Russian", "Проверка обновлений · Загрузка ресурсов"},
    {"Vietnamese", "Đang kiểm tra cập nhật · Đang tải tài nguyên"},
    {"Chinese", "正在检查更新 · 下载资源中 · 解压文件中"},
    {"Japanese", "アップデートを確認中 · リソースをダウンロード中"},
    {"Korean", "업데이트 확인 중 · 리소스 다운로드 중"},
};

// Counts pixels inside `r` (screen) that differ from the background colour.
int Inked(const Texture2D& t, Rect r, const rastertest::Rgba& background) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.YMax()); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.XMax()); ++x)
            if (At(t, x, y) != background) ++n;
    return n;
}

TEST(TestScreenTest, SixScriptsPanelsAndBlendingDrawAsExpected) {
    auto font = rastertest::UiFont();
    ASSERT_TRUE(font) << "the fonts of scripts/install-deps.sh are missing";
    const int w = 640, h = 400;
    Texture2D screen("screen", w, h);
    Rasterizer::Clear(screen, Color(0.12f, 0.13f, 0.16f, 1));

    DrawList list;
    // A panel with a soft-clipped, scrolled list of lines behind the texts.
    DrawCall& panel = list.Add();
    panel.color = Color(0.25f, 0.3f, 0.4f, 1);
    AddQuad(panel, Rect(20, 20, 600, 360));

    for (std::size_t i = 0; i < kSamples.size(); ++i) {
        TextSettings s;
        s.font = font.get();
        s.fontSize = 22;
        s.rect = Rect(40, 330 - static_cast<float>(i) * 40, 560, 34);
        s.alignment = TextAnchor::MiddleLeft;
        s.color = Color(1, 1, 1, 1);
        TextLayout l = TextGenerator::Layout(kSamples[i].text, s);
        EXPECT_TRUE(l.fits) << kSamples[i].language;
        l.AppendTo(list.Add(), Vector2{0, 0});
    }

    // Colour markup of both kinds, centred.
    TextSettings tags;
    tags.font = font.get();
    tags.fontSize = 18;
    tags.rect = Rect(40, 80, 560, 30);
    tags.alignment = TextAnchor::MiddleCenter;
    tags.richText = true;
    tags.encoding = true;
    TextLayout tagged = TextGenerator::Layout(
        "<color=#ff6060>red</color> [60ff60]green[-] <b>bold</b> <i>italic</i> plain", tags);
    tagged.AppendTo(list.Add(), Vector2{0, 0});

    // A clipped panel with soft edges: a red bar wider than the clip, and half-transparent
    // quads overlapping it.
    DrawCall& clipped = list.Add();
    clipped.color = Color(0.9f, 0.2f, 0.2f, 1);
    clipped.clip.enabled = true;
    clipped.clip.rect = Rect(60, 30, 200, 40);
    clipped.clip.softness = Vector2(12, 6);
    AddQuad(clipped, Rect(0, 30, 640, 40));
    DrawCall& glass = list.Add();
    glass.color = Color(0.2f, 0.6f, 1, 0.5f);
    AddQuad(glass, Rect(300, 25, 120, 50));
    AddQuad(glass, Rect(360, 40, 120, 50));

    Rasterizer::Draw(list, screen);

    // Every line has ink inside its box and none spills past the panel.
    const rastertest::Rgba panelColour = At(screen, 30, 375);
    for (std::size_t i = 0; i < kSamples.size(); ++i) {
        const Rect box(40, 330 - static_cast<float>(i) * 40, 560, 34);
        EXPECT_GT(Inked(screen, box, panelColour), 200) << kSamples[i].language;
    }
    EXPECT_EQ(font->MissingReported(), 0u);
    // The clipped bar: nothing outside its clip, full colour in the middle, faded at the edge.
    EXPECT_EQ(At(screen, 40, 50), panelColour);
    EXPECT_EQ(At(screen, 160, 50)[0], 230);
    EXPECT_LT(At(screen, 61, 50)[0], 120);
    // Where the two glass quads overlap the blue is stronger than where only one lies.
    EXPECT_GT(At(screen, 390, 60)[2], At(screen, 310, 60)[2]);

    if (const char* dir = std::getenv("BRAKMOR_PICTURES")) {
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(
            base::WriteAll(std::filesystem::path(dir) / "test-screen.png", screen.EncodePng()));
    }
}

}  // namespace
