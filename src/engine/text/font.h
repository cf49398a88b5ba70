#pragma once
// A font as an asset: one or more TrueType/OpenType faces (read with FreeType), tried in order
// for each character, and one glyph atlas texture that every glyph drawn with the font lands
// in, rendered on demand at the pixel sizes asked for. One texture per font keeps a text one
// draw call even when its characters come from several faces (Latin from one, CJK from the
// next).
//
// Bundles carry a font as the font file itself (.ttf, .otf, .ttc; a collection's first face)
// or as a list of other font assets to chain (JSON, docs/bundle-format.md). A character no face
// has draws the first face's missing-glyph box and is logged once per font and code point.
//
// Main thread only once decoded (FreeType faces are not shared between threads).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/asset.h"
#include "engine/rect.h"
#include "engine/text/text_anchor.h"

namespace engine {

class FontFace;
class Texture2D;

// Vertical metrics of a font at one pixel size, in pixels (y up from the baseline).
struct FontMetrics {
    float ascender = 0;    // top of the tallest glyphs above the baseline
    float descender = 0;   // bottom below the baseline (negative)
    float lineHeight = 0;  // baseline to baseline
};

// One rendered glyph: its box relative to the pen on the baseline, its advance, and where its
// coverage lies in the atlas (pixels from the atlas's top-left corner; empty for blanks).
struct GlyphInfo {
    float left = 0;  // pixels from the pen to the box's left side
    float top = 0;   // pixels from the baseline up to the box's top
    int width = 0;   // box size in pixels
    int height = 0;
    float advance = 0;  // pixels the pen moves
    int atlasX = 0;
    int atlasY = 0;
    std::uint8_t face = 0;    // which face of the chain drew it (kerning pairs stay in one face)
    std::uint32_t index = 0;  // the glyph's index in that face
    bool missing = false;     // drawn with the missing-glyph box
};

class Font : public Asset {
  public:
    static constexpr AssetType kAssetType = AssetType::Font;
    // Largest atlas side; a font that needs more starts its atlas afresh (AtlasGeneration).
    static constexpr int kMaxAtlasSide = 4096;
    static constexpr int kFirstAtlasSide = 256;
    // Glyphs are rendered between these pixel sizes (sizes outside are clamped).
    static constexpr int kMinPixelSize = 1;
    static constexpr int kMaxPixelSize = 512;

    explicit Font(std::string name);
    ~Font() override;

    // A font file's bytes (TrueType, OpenType or a collection, whose first face is used); fails
    // with one line naming `source` when FreeType cannot read it as a font.
    static base::Result<std::unique_ptr<Font>> Decode(std::string name, base::Bytes data,
                                                      const std::string& source);
    // True when the bytes start like a font file (not a chain description).
    static bool LooksLikeFontFile(base::ByteView data);
    // A chain description {"fonts": ["a", "b"]}: the named font assets, resolved when the
    // asset joins its bundle.
    static base::Result<std::unique_ptr<Font>> ParseChain(std::string name, std::string_view json,
                                                          const std::string& source);
    std::vector<std::string> ResolveReferences(const Resolver& find) override;
    const std::vector<std::string>& ChainReferences() const { return chainRefs_; }

    // Appends another font's faces to this one's chain (its own fallbacks too).
    void AddFallback(const Font& other);
    std::size_t FaceCount() const { return faces_.size(); }
    // "DejaVu Sans Book", "WenQuanYi Micro Hei Regular" ...
    std::vector<std::string> FaceNames() const;

    // Metrics of the first face at a pixel size; all zero for a font without faces.
    FontMetrics Metrics(int pixelSize) const;
    // The glyph of a code point at a pixel size and style, rendered into the atlas when new.
    // Null only for a font without faces or when the atlas cannot take it even afresh.
    const GlyphInfo* Glyph(char32_t codePoint, int pixelSize, FontStyle style = FontStyle::Normal);
    // Whether any face of the chain has the code point.
    bool HasCharacter(char32_t codePoint) const;
    // Extra pen movement in pixels between two glyphs drawn in that order (kerning).
    float Kerning(const GlyphInfo& left, const GlyphInfo& right, int pixelSize) const;

    // The atlas: white pixels whose alpha is the glyphs' coverage, bilinear, clamped. Created
    // with the first glyph; the object stays the same as it grows.
    Texture2D* AtlasTexture() const { return atlas_.get(); }
    // Changes whenever glyph positions in the atlas change (the atlas grew or was started
    // afresh): layouts made before hold stale texture coordinates and are made again.
    std::uint64_t AtlasGeneration() const { return generation_; }
    // Counts the atlas's fresh starts, after which earlier glyphs must be asked for again.
    int AtlasResets() const { return resets_; }
    // Texture coordinates of a glyph's box in the current atlas, (0,0) bottom-left.
    Rect GlyphUV(const GlyphInfo& glyph) const;
    // Code points reported missing so far (each was logged once).
    std::size_t MissingReported() const { return missingLogged_.size(); }

  private:
    struct Placement {
        std::uint8_t face;
        std::uint32_t index;
    };
    const Placement& Place(char32_t codePoint);
    GlyphInfo* Render(const Placement& p, int pixelSize, FontStyle style, bool missing);
    bool Pack(int w, int h, int& x, int& y);
    void Grow(int side);
    void StartAfresh();

    std::vector<std::shared_ptr<FontFace>> faces_;
    std::vector<std::string> chainRefs_;
    std::unordered_map<char32_t, Placement> placements_;
    std::unordered_map<std::uint64_t, GlyphInfo> glyphs_;
    std::unordered_set<char32_t> missingLogged_;
    std::unique_ptr<Texture2D> atlas_;
    int side_ = 0;
    // Shelf packing: the current row's top, height and next free x.
    int shelfY_ = 0;
    int shelfHeight_ = 0;
    int shelfX_ = 0;
    std::uint64_t generation_ = 1;
    int resets_ = 0;
};

}  // namespace engine
