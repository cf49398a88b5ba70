// The built-in fonts the packages carry (DejaVu Sans, then WenQuanYi Micro Hei) draw every
// text of the ten built-in string tables: no character falls to the missing-glyph box.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/files.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "localization/str_constant_key.h"
#include "localization/str_constants.h"

namespace {

// Gives null both for a file that cannot be read and for bytes that do not decode as a font, so
// the caller's single assertion covers both cases.
std::unique_ptr<engine::Font> Load(const char* path) {
    auto bytes = base::ReadAllBytes(path);
    if (!bytes) return nullptr;
    auto font = engine::Font::Decode(path, std::move(*bytes), path);
    return font ? std::move(*font) : nullptr;
}

TEST(StrConstantsFontsTest, EveryTableDrawsWithoutMissingGlyphs) {
    auto font = Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    auto cjk = Load("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    ASSERT_TRUE(font && cjk) << "the fonts of scripts/install-deps.sh are missing";
    font->AddFallback(*cjk);
    engine::TextSettings s;
    s.font = font.get();
    s.fontSize = 24;
    s.rect = engine::Rect(0, 0, 900, 400);
    for (int lan = 1; lan <= 10; ++lan) {
        shell::StrConstants::CreateInstance(lan);
        for (std::string_view key : shell::StrConstantKey::All) {
            const std::string text = shell::StrConstants::GetStrSharp(key);
            // Checked before the layout: an unknown key yields an empty text, which would
            // otherwise only show up as a layout without quads.
            ASSERT_FALSE(text.empty()) << lan << " " << key;
            const engine::TextLayout l = engine::TextGenerator::Layout(text, s);
            EXPECT_FALSE(l.quads.empty()) << lan << " " << key;
        }
        // Quads alone prove little, since a missing glyph is drawn too, as a box. The count is
        // read after the key loop, so a failure names the language but not the key.
        EXPECT_EQ(font->MissingReported(), 0u)
            << shell::StrConstants::GetLanShortName(lan) << " has characters no font draws";
    }
    // The chosen table is shared by the whole process; without this, later tests would start with
    // table 10.
    shell::StrConstants::CreateInstance(1);
}

}  // namespace
