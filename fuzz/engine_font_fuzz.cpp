// Hostile bytes as a bundle's font asset: decoding, glyph rendering at a few sizes and styles,
// kerning and a small layout must never crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/bytes.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "engine/texture2d.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    base::Bytes bytes(data, data + size);
    // The format test runs before the move, so it sees the whole input; the other branch builds
    // its text from data again.
    auto decoded =
        engine::Font::LooksLikeFontFile(bytes)
            ? engine::Font::Decode("fuzz", std::move(bytes), "fuzz.ttf")
            : engine::Font::ParseChain(
                  "fuzz", std::string(reinterpret_cast<const char*>(data), size), "fuzz.font.json");
    if (!decoded) {
        // Refusing bad bytes is a normal outcome, but a refusal without a message aborts, which
        // the fuzzer reports as a crash.
        if (decoded.Error().empty()) std::abort();
        return 0;
    }
    engine::Font& font = **decoded;
    const engine::GlyphInfo* previous = nullptr;
    for (char32_t c : {U'A', U'V', U'g', U'中', U' ', char32_t{0}, char32_t{0x10FFFF}}) {
        for (int px : {1, 12, 97}) {
            const engine::GlyphInfo* g = font.Glyph(c, px, engine::FontStyle::BoldAndItalic);
            if (!g) continue;
            // The width limit grows with the size: 68 at 1 px, 112 at 12 and 452 at 97.
            if (g->width < 0 || g->height < 0 || g->width > 4 * px + 64) std::abort();
            // previous carries over between sizes and characters, so a pair can mix 1 px with 12
            // px, and a GlyphInfo must stay valid across later Glyph calls.
            if (previous) (void)font.Kerning(*previous, *g, px);
            previous = g;
        }
    }
    if (font.AtlasTexture() && font.AtlasTexture()->Width() > engine::Font::kMaxAtlasSide)
        std::abort();
    // The layout result is dropped; this step only has to finish without crashing.
    engine::TextSettings s;
    s.font = &font;
    s.fontSize = 16;
    s.rect = engine::Rect(0, 0, 80, 40);
    s.fit = engine::TextFit::Shrink;
    (void)engine::TextGenerator::Layout("AVA gg 中文\nx", s);
    return 0;
}
