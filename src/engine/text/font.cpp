/*
 * Turns code points into glyph boxes inside one atlas texture per font. Font::Glyph picks a face
 * through Place, looks the result up in glyphs_ and on a miss calls Render, which has the face
 * rasterise the glyph, asks Pack for room and writes the coverage into the atlas's alpha. Pack
 * enlarges the atlas through Grow; when it is full, Render empties it through StartAfresh, and
 * both raise generation_ so that layouts holding old texture coordinates can tell. A font from
 * Decode can draw at once, while one from ParseChain first needs faces from ResolveReferences.
 */
#include "engine/text/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include "base/json.h"
#include "engine/log.h"
#include "engine/texture2d.h"

namespace engine {

// One FreeType face over its own copy of the file's bytes, with its own library instance, so
// faces shared between fonts never meet another thread's FreeType state.
class FontFace {
  public:
    static base::Result<std::shared_ptr<FontFace>> Open(base::Bytes data,
                                                        const std::string& source) {
        using R = base::Result<std::shared_ptr<FontFace>>;
        // The constructor is private, so make_shared cannot reach it. From here on an early return
        // releases whatever was opened, because the destructor tests both handles.
        auto face = std::shared_ptr<FontFace>(new FontFace());
        // The bytes must be in place before the face is opened: FreeType reads from this buffer
        // for as long as the face lives and makes no copy.
        face->data_ = std::move(data);
        if (FT_Init_FreeType(&face->library_) != 0)
            return R::Fail(source + ": the font engine could not start");
        if (face->data_.empty()) return R::Fail(source + ": not a font (the file is empty)");
        const FT_Error e =
            FT_New_Memory_Face(face->library_, face->data_.data(),
                               static_cast<FT_Long>(face->data_.size()), 0, &face->face_);
        if (e != 0) {
            face->face_ = nullptr;
            return R::Fail(source + ": not a font (" + ErrorText(e) + ")");
        }
        if (!FT_IS_SCALABLE(face->face_))
            return R::Fail(source + ": not a scalable font (bitmap-only faces are not drawn)");
        if (face->face_->num_glyphs <= 0) return R::Fail(source + ": the font has no glyphs");
        return face;
    }

    // The face goes before its library, since FT_Done_FreeType also destroys the faces that still
    // belong to it.
    ~FontFace() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    std::string Name() const {
        std::string name = face_->family_name ? face_->family_name : "unnamed";
        if (face_->style_name) name += std::string(" ") + face_->style_name;
        return name;
    }

    // A face has one current size, shared by everything that uses it, so Metrics, Render and
    // Kerning set theirs first. A refused size leaves size_ as it was.
    bool SetSize(int px) {
        if (px == size_) return true;
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(px)) != 0) return false;
        size_ = px;
        return true;
    }

    // Returns 0 when the face lacks the character; glyph 0 is also the face's missing-glyph box,
    // which Font::Place relies on.
    std::uint32_t IndexOf(char32_t cp) const {
        return FT_Get_Char_Index(face_, static_cast<FT_ULong>(cp));
    }

    // FreeType gives these values in 64ths of a pixel: 1184 becomes 18.5. A refused size gives all
    // zeros.
    FontMetrics Metrics(int px) {
        FontMetrics m;
        if (!SetSize(px)) return m;
        const FT_Size_Metrics& s = face_->size->metrics;
        m.ascender = static_cast<float>(s.ascender) / 64.0f;
        m.descender = static_cast<float>(s.descender) / 64.0f;
        m.lineHeight = static_cast<float>(s.height) / 64.0f;
        // The descender is negative, so 12 and -4 give a line height of 16.
        if (m.lineHeight <= 0) m.lineHeight = m.ascender - m.descender;
        return m;
    }

    // Renders one glyph as 8-bit coverage; false when FreeType refuses it.
    bool Render(std::uint32_t index, int px, FontStyle style, GlyphInfo& out,
                std::vector<std::uint8_t>& coverage) {
        if (!SetSize(px)) return false;
        // Bitmaps embedded in the font are passed over so that the slant below has an outline to
        // work on.
        if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
        FT_GlyphSlot slot = face_->glyph;
        if (style == FontStyle::Italic || style == FontStyle::BoldAndItalic)
            FT_GlyphSlot_Oblique(slot);
        // Slant and weight are made here from the regular outline, so they must come before
        // rendering. Emboldening also widens the advance, which is therefore read afterwards.
        if (style == FontStyle::Bold || style == FontStyle::BoldAndItalic)
            FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
        const FT_Bitmap& bm = slot->bitmap;
        // A blank such as a space has an empty bitmap and passes; only its advance matters.
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows > 0 && bm.width > 0) return false;
        // A hostile font can claim a glyph far larger than its size; such boxes are dropped.
        if (bm.width > static_cast<unsigned>(4 * px + 64) ||
            bm.rows > static_cast<unsigned>(4 * px + 64))
            return false;
        out.left = static_cast<float>(slot->bitmap_left);
        out.top = static_cast<float>(slot->bitmap_top);
        out.width = static_cast<int>(bm.width);
        out.height = static_cast<int>(bm.rows);
        out.advance = static_cast<float>(slot->advance.x) / 64.0f;
        coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
        for (int row = 0; row < out.height; ++row) {
            // FreeType's rows lie pitch bytes apart, which can be more than the width, while
            // coverage is packed without gaps; hence the copy row by row.
            const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
            std::memcpy(&coverage[static_cast<std::size_t>(row) * out.width], src,
                        static_cast<std::size_t>(out.width));
        }
        return true;
    }

    float Kerning(std::uint32_t left, std::uint32_t right, int px) {
        if (!FT_HAS_KERNING(face_) || !SetSize(px)) return 0;
        FT_Vector delta{};
        if (FT_Get_Kerning(face_, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
        return static_cast<float>(delta.x) / 64.0f;
    }

  private:
    FontFace() = default;

    // FT_Error_String returns null when FreeType was built without its error texts, and then the
    // number stands alone.
    static std::string ErrorText(FT_Error e) {
        const char* text = FT_Error_String(e);
        char buf[64];
        std::snprintf(buf, sizeof buf, "FreeType error 0x%02x", static_cast<unsigned>(e));
        return text ? std::string(text) + " (" + buf + ")" : std::string(buf);
    }

    base::Bytes data_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    int size_ = 0;
};

namespace {

// Empty pixels kept on each side of a glyph, so that bilinear sampling at its edge does not pick
// up a neighbour's coverage.
constexpr int kPadding = 1;

// Packs the cache key: face in bits 56-63, style in 54-55, size in 32-41, glyph index in the low
// 32. The largest size, 512, fits the ten size bits. Face 1, bold, 16 pixels, index 36 gives
// 0x0140001000000024.
std::uint64_t GlyphKey(std::uint8_t face, std::uint32_t index, int px, FontStyle style) {
    return (static_cast<std::uint64_t>(face) << 56) |
           (static_cast<std::uint64_t>(static_cast<unsigned>(style) & 3u) << 54) |
           (static_cast<std::uint64_t>(px & 0x3ff) << 32) | index;
}

std::string CodePointText(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

}  // namespace

Font::Font(std::string name) : Asset(std::move(name), AssetType::Font) {}
Font::~Font() = default;

// Looks at the first four bytes alone, so a true result does not promise that Decode will succeed.
bool Font::LooksLikeFontFile(base::ByteView data) {
    if (data.size() < 4) return false;
    const std::uint8_t* p = data.data();
    auto tag = [&](const char* t) { return std::memcmp(p, t, 4) == 0; };
    return (p[0] == 0 && p[1] == 1 && p[2] == 0 && p[3] == 0) || tag("OTTO") || tag("true") ||
           tag("ttcf") || tag("typ1");
}

base::Result<std::unique_ptr<Font>> Font::Decode(std::string name, base::Bytes data,
                                                 const std::string& source) {
    using R = base::Result<std::unique_ptr<Font>>;
    auto face = FontFace::Open(std::move(data), source);
    if (!face) return R::Fail(face.Error());
    auto font = std::make_unique<Font>(std::move(name));
    font->faces_.push_back(std::move(*face));
    return font;
}

// Stores names only; the font has no faces, and Glyph returns null, until the names are resolved.
// One bad entry fails the whole description.
base::Result<std::unique_ptr<Font>> Font::ParseChain(std::string name, std::string_view json,
                                                     const std::string& source) {
    using R = base::Result<std::unique_ptr<Font>>;
    auto parsed = base::ParseJson(json);
    if (!parsed) return R::Fail(source + ": not a font (" + parsed.error + ")");
    const base::Json& v = parsed.value;
    if (!v.is_object() || !v.contains("fonts") || !v["fonts"].is_array() || v["fonts"].empty())
        return R::Fail(source +
                       ": not a font (expected a font file or {\"fonts\": [names of fonts]})");
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key() != "fonts") return R::Fail(source + ": unknown key \"" + it.key() + "\"");
    auto font = std::make_unique<Font>(std::move(name));
    for (const auto& ref : v["fonts"]) {
        if (!ref.is_string() || ref.get<std::string>().empty())
            return R::Fail(source + ": fonts: expected names of font assets");
        font->chainRefs_.push_back(ref.get<std::string>());
    }
    return font;
}

std::vector<std::string> Font::ResolveReferences(const Resolver& find) {
    std::vector<std::string> faults;
    // A font that already has faces has nothing to look up, so a second call after a successful
    // one adds nothing.
    if (!faces_.empty()) return faults;
    for (const std::string& ref : chainRefs_) {
        auto* other = dynamic_cast<Font*>(find(ref, AssetType::Font));
        // A chain that names itself is reported like a missing font, and the remaining names are
        // still tried.
        if (!other || other == this) {
            faults.push_back("font '" + Name() + "': font '" + ref + "' not found");
            continue;
        }
        AddFallback(*other);
    }
    return faults;
}

// Shares the other font's face objects as they are now; faces it gains later do not follow. Cached
// glyphs stay valid, because new faces go to the end and existing face numbers do not move.
void Font::AddFallback(const Font& other) {
    for (const auto& f : other.faces_) {
        // Face numbers are stored in eight bits, so the chain stops at 255 faces, numbered 0 to
        // 254.
        if (faces_.size() >= 255) break;
        if (std::find(faces_.begin(), faces_.end(), f) == faces_.end()) faces_.push_back(f);
    }
    // A new face may have characters that were missing before.
    placements_.clear();
}

std::vector<std::string> Font::FaceNames() const {
    std::vector<std::string> names;
    for (const auto& f : faces_) names.push_back(f->Name());
    return names;
}

FontMetrics Font::Metrics(int pixelSize) const {
    if (faces_.empty()) return {};
    return faces_.front()->Metrics(std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize));
}

bool Font::HasCharacter(char32_t codePoint) const {
    for (const auto& f : faces_)
        if (f->IndexOf(codePoint) != 0) return true;
    return false;
}

// The first face with a nonzero index wins. When none has the character, {0, 0} stands for the
// first face's missing-glyph box, and that answer is remembered too, so the faces are searched
// once per code point until AddFallback clears the list.
const Font::Placement& Font::Place(char32_t codePoint) {
    auto it = placements_.find(codePoint);
    if (it != placements_.end()) return it->second;
    Placement p{0, 0};
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        if (std::uint32_t index = faces_[i]->IndexOf(codePoint); index != 0) {
            p = {static_cast<std::uint8_t>(i), index};
            break;
        }
    }
    return placements_.emplace(codePoint, p).first->second;
}

// The returned pointer leads into glyphs_. It survives later insertions, since unordered_map keeps
// its elements in place, but not StartAfresh, which clears the map.
const GlyphInfo* Font::Glyph(char32_t codePoint, int pixelSize, FontStyle style) {
    if (faces_.empty()) return nullptr;
    // Clamped before the key is made, so requests for 600 and 512 pixels share one entry.
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    const Placement p = Place(codePoint);
    const bool missing = p.index == 0;
    if (missing && missingLogged_.insert(codePoint).second)
        Log::Warning("Font '" + Name() + "' has no glyph for " + CodePointText(codePoint) +
                     "; drawing its missing-glyph box");
    // Keyed by face and index, not by character, so characters that map to the same glyph share
    // one box.
    auto it = glyphs_.find(GlyphKey(p.face, p.index, pixelSize, style));
    if (it != glyphs_.end()) return &it->second;
    return Render(p, pixelSize, style, missing);
}

GlyphInfo* Font::Render(const Placement& p, int pixelSize, FontStyle style, bool missing) {
    GlyphInfo g;
    std::vector<std::uint8_t> coverage;
    if (!faces_[p.face]->Render(p.index, pixelSize, style, g, coverage)) {
        // FreeType refused this glyph (a damaged outline): it takes no room and draws nothing.
        g = GlyphInfo{};
        coverage.clear();
    }
    // Filled in after the face's Render, because the refusal branch above resets the whole struct.
    g.face = p.face;
    g.index = p.index;
    g.missing = missing;
    // Blanks take no atlas room but are still cached with their advance.
    if (g.width > 0 && g.height > 0) {
        int x = 0, y = 0;
        if (!Pack(g.width + 2 * kPadding, g.height + 2 * kPadding, x, y)) {
            // Drops the glyphs handed out so far. The largest box a face lets through is 4 * 512 +
            // 64 = 2112 pixels a side, 2114 with padding, so it fits the emptied atlas.
            StartAfresh();
            if (!Pack(g.width + 2 * kPadding, g.height + 2 * kPadding, x, y)) return nullptr;
        }
        g.atlasX = x + kPadding;
        g.atlasY = y + kPadding;
        // Fetched after Pack, which may have given the texture new pixels through Grow.
        std::vector<std::uint8_t>& pixels = atlas_->EditPixels();
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col) {
                const std::size_t at =
                    (static_cast<std::size_t>(g.atlasY + row) * side_ + g.atlasX + col) * 4;
                // Only alpha is written; the colour stays white. With a side of 256, the first
                // pixel of a glyph at (1, 1) starts at byte 1028, its alpha at 1031.
                pixels[at + 3] = coverage[static_cast<std::size_t>(row) * g.width + col];
            }
    }
    return &glyphs_.insert_or_assign(GlyphKey(p.face, p.index, pixelSize, style), g).first->second;
}

// Fills rows from left to right and stacks them downwards. A 12x16 box lands at (0, 0), the next
// at (12, 0), and the following row starts at y 16, below the tallest box.
bool Font::Pack(int w, int h, int& x, int& y) {
    if (w > kMaxAtlasSide || h > kMaxAtlasSide) return false;
    if (!atlas_) {
        atlas_ =
            std::make_unique<Texture2D>(Name() + " (glyphs)", kFirstAtlasSide, kFirstAtlasSide);
        atlas_->filterMode = FilterMode::Bilinear;
        atlas_->wrapMode = TextureWrapMode::Clamp;
        // A side of 0 tells Grow that there are no old pixels to keep.
        side_ = 0;
        Grow(kFirstAtlasSide);
    }
    for (;;) {
        // At side 256 with 250 used, a 12 wide box would end at 262, so the row is closed and the
        // box starts a new one.
        if (shelfX_ + w > side_) {
            shelfY_ += shelfHeight_;
            shelfX_ = 0;
            shelfHeight_ = 0;
        }
        if (shelfX_ + w <= side_ && shelfY_ + h <= side_) {
            x = shelfX_;
            y = shelfY_;
            shelfX_ += w;
            // A taller box may still raise the open row, because nothing lies below it yet.
            shelfHeight_ = std::max(shelfHeight_, h);
            return true;
        }
        if (side_ >= kMaxAtlasSide) return false;
        // Rows already placed keep their pixels; a wider atlas gives the open row more room.
        Grow(side_ * 2);
    }
}

// Glyphs keep their pixel positions, but their texture coordinates shrink with the larger side,
// hence the new generation. Rows are copied singly because their byte offsets change: from side
// 256 to 512, row 1 moves from 1024 to 2048.
void Font::Grow(int side) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 4, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
    if (side_ > 0) {
        const std::vector<std::uint8_t>& old = atlas_->Pixels();
        for (int row = 0; row < side_; ++row)
            std::memcpy(&pixels[static_cast<std::size_t>(row) * side * 4],
                        &old[static_cast<std::size_t>(row) * side_ * 4],
                        static_cast<std::size_t>(side_) * 4);
    }
    atlas_->Resize(side, side);
    atlas_->SetPixels32(std::move(pixels));
    side_ = side;
    ++generation_;
}

// Keeps the side but forgets all glyphs. placements_ stays, as it holds faces and indices rather
// than atlas positions.
void Font::StartAfresh() {
    Log::Warning("Font '" + Name() + "': its glyph atlas is full at " +
                 std::to_string(kMaxAtlasSide) + " pixels; starting it afresh");
    glyphs_.clear();
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side_) * side_ * 4, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
    atlas_->SetPixels32(std::move(pixels));
    ++generation_;
    ++resets_;
}

float Font::Kerning(const GlyphInfo& left, const GlyphInfo& right, int pixelSize) const {
    // Glyph indices mean something only within their own face, so pairs across faces get no
    // kerning.
    if (left.face != right.face || left.face >= faces_.size() || left.missing || right.missing)
        return 0;
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    return faces_[left.face]->Kerning(left.index, right.index, pixelSize);
}

// Atlas rows count down from the top while v counts up from the bottom. With side 256, atlasY 64
// and height 32, v runs from 0.625 to 0.75. It uses the current side, so call it after the last
// Glyph call that could grow the atlas.
Rect Font::GlyphUV(const GlyphInfo& glyph) const {
    if (side_ <= 0 || glyph.width <= 0) return {};
    const float s = static_cast<float>(side_);
    const float u0 = static_cast<float>(glyph.atlasX) / s;
    const float u1 = static_cast<float>(glyph.atlasX + glyph.width) / s;
    const float vTop = 1.0f - static_cast<float>(glyph.atlasY) / s;
    const float vBottom = 1.0f - static_cast<float>(glyph.atlasY + glyph.height) / s;
    return Rect(u0, vBottom, u1 - u0, vTop - vBottom);
}

}  // namespace engine
