/*
 * Lays out UTF-8 text as lines, character positions and textured quads. Prepare decodes the text
 * and marks each code point with its colour, size and style; a Pass then shapes, breaks and places
 * it at one font size, and LayoutPrepared repeats that at smaller sizes when the text must shrink.
 * The decoded text, its marks, the shaped entries and the resulting characters share one index,
 * markup included. Texture coordinates are filled in last, because shaping can still grow or
 * restart the font's atlas. VertexStream and AppendTo turn the finished layout into geometry.
 */
#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/log.h"

namespace engine {

namespace {

// Slack in layout units, so that rounding does not wrap or cut a text exactly as large as its box:
// 100.005 still fits 100.
constexpr float kEpsilon = 0.01f;

// What markup leaves for one code point.
struct Mark {
    Color color;
    float sizeScale = 1;  // <size=N> relative to the settings' size
    // Bit 1 is bold and bit 2 italic, matching the values of FontStyle.
    std::uint8_t style = 0;
    // Part of a recognised tag: it keeps its index but is neither drawn nor measured.
    bool tag = false;
};

// Characters that allow a line break on either side without a blank between them.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}
bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000 || c == 0xA0;
}
bool IsControl(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

int HexDigit(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// "rrggbb" or "rrggbbaa" (also "rgb"/"rgba" in rich text); nullopt when malformed.
std::optional<Color> ParseHex(std::u32string_view hex, bool shortForms) {
    // The digits are turned into values first, so one bad character rejects the whole colour.
    std::vector<int> d;
    for (char32_t c : hex) {
        int v = HexDigit(c);
        if (v < 0) return std::nullopt;
        d.push_back(v);
    }
    // Two digits make one channel: "80" is 8 * 16 + 0 = 128, or about 0.5.
    auto byte = [&](std::size_t i) { return static_cast<float>(d[i] * 16 + d[i + 1]) / 255.0f; };
    // The short form doubles its digit: 8 * 17 = 136, the same as "88".
    auto nib = [&](std::size_t i) { return static_cast<float>(d[i] * 17) / 255.0f; };
    // Alpha -1 means that none was given; Apply then keeps the alpha in force.
    if (d.size() == 6) return Color(byte(0), byte(2), byte(4), -1);
    if (d.size() == 8) return Color(byte(0), byte(2), byte(4), byte(6));
    if (shortForms && d.size() == 3) return Color(nib(0), nib(1), nib(2), -1);
    if (shortForms && d.size() == 4) return Color(nib(0), nib(1), nib(2), nib(3));
    return std::nullopt;
}

// Matches the lower-case name exactly. The entries carry alpha -1, so a named colour leaves the
// transparency as it was.
std::optional<Color> NamedColor(std::u32string_view name) {
    struct Named {
        std::u32string_view name;
        Color color;
    };
    static constexpr Named kNames[] = {
        {U"black", {0, 0, 0, -1}},
        {U"white", {1, 1, 1, -1}},
        {U"red", {1, 0, 0, -1}},
        {U"green", {0, 0.5f, 0, -1}},
        {U"lime", {0, 1, 0, -1}},
        {U"blue", {0, 0, 1, -1}},
        {U"yellow", {1, 0.92f, 0.016f, -1}},
        {U"cyan", {0, 1, 1, -1}},
        {U"aqua", {0, 1, 1, -1}},
        {U"magenta", {1, 0, 1, -1}},
        {U"fuchsia", {1, 0, 1, -1}},
        {U"grey", {0.5f, 0.5f, 0.5f, -1}},
        {U"gray", {0.5f, 0.5f, 0.5f, -1}},
        {U"orange", {1, 0.65f, 0, -1}},
        {U"purple", {0.5f, 0, 0.5f, -1}},
        {U"brown", {0.65f, 0.16f, 0.16f, -1}},
        {U"navy", {0, 0, 0.5f, -1}},
        {U"teal", {0, 0.5f, 0.5f, -1}},
        {U"olive", {0.5f, 0.5f, 0, -1}},
        {U"maroon", {0.5f, 0, 0, -1}},
        {U"silver", {0.75f, 0.75f, 0.75f, -1}},
    };
    for (const auto& n : kNames)
        if (n.name == name) return n.color;
    return std::nullopt;
}

// A colour from a tag over the colour in force: rgb replaced, alpha replaced when given.
Color Apply(Color tag, Color base) {
    return Color(tag.r, tag.g, tag.b, tag.a < 0 ? base.a : tag.a);
}

// Walks the markup once and marks every code point with the state in force.
std::vector<Mark> ParseMarkup(const std::u32string& t, const TextSettings& s, float baseSize) {
    std::vector<Mark> marks(t.size());
    // The first entry of both stacks comes from the settings, and the size checks before each pop
    // keep it there, so back() is always valid.
    std::vector<Color> colors{s.color};
    std::vector<float> sizes{1};
    // Counters rather than flags, so that in nested bold the inner closing tag does not end the
    // outer one.
    int bold = 0, italic = 0;
    const std::uint8_t baseStyle = static_cast<std::uint8_t>(s.fontStyle);
    auto state = [&] {
        Mark m;
        m.color = colors.back();
        m.sizeScale = sizes.back();
        // The settings' style is merged in every time, so a closing tag cannot remove it.
        m.style = static_cast<std::uint8_t>(baseStyle | (bold > 0 ? 1 : 0) | (italic > 0 ? 2 : 0));
        return m;
    };
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t tagEnd = 0;  // one past the tag when one is recognised
        if (s.richText && t[i] == U'<') {
            const std::size_t close = t.find(U'>', i + 1);
            // A body of up to 63 characters is considered; a '<' without a near '>' is ordinary
            // text.
            if (close != std::u32string::npos && close - i <= 64) {
                const std::u32string_view body(t.data() + i + 1, close - i - 1);
                bool ok = true;
                if (body == U"b") {
                    ++bold;
                } else if (body == U"/b" && bold > 0) {
                    --bold;
                } else if (body == U"i") {
                    ++italic;
                } else if (body == U"/i" && italic > 0) {
                    --italic;
                } else if (body.starts_with(U"color=")) {
                    std::u32string_view v = body.substr(6);
                    // Accepts the value with or without double quotes around it.
                    if (v.size() >= 2 && v.front() == U'"' && v.back() == U'"')
                        v = v.substr(1, v.size() - 2);
                    std::optional<Color> c = !v.empty() && v.front() == U'#'
                                                 ? ParseHex(v.substr(1), true)
                                                 : NamedColor(v);
                    if (c) colors.push_back(Apply(*c, colors.back()));
                    // An unknown colour pushes nothing and leaves the tag visible in the text.
                    ok = c.has_value();
                } else if (body == U"/color" && colors.size() > 1) {
                    colors.pop_back();
                } else if (body.starts_with(U"size=")) {
                    float v = 0;
                    bool digits = body.size() > 5;
                    for (char32_t c : body.substr(5)) {
                        if (c < U'0' || c > U'9') {
                            digits = false;
                            break;
                        }
                        // Builds the number digit by digit: "24" gives 2, then 24. Reading stops
                        // once the value passes 100000.
                        v = v * 10 + static_cast<float>(c - U'0');
                        if (v > 100000) break;
                    }
                    ok = digits && v > 0;
                    // Kept as a ratio, so tagged parts shrink along with the rest: size 40 over a
                    // base of 20 is 2, and a pass at size 10 draws it at 20.
                    if (ok) sizes.push_back(v / baseSize);
                } else if (body == U"/size" && sizes.size() > 1) {
                    sizes.pop_back();
                } else {
                    ok = false;
                }
                if (ok) tagEnd = close + 1;
            }
        } else if (s.encoding && t[i] == U'[') {
            const std::size_t close = t.find(U']', i + 1);
            // The longest form, eight hex digits, closes at distance 9 from its bracket.
            if (close != std::u32string::npos && close - i <= 10) {
                const std::u32string_view body(t.data() + i + 1, close - i - 1);
                bool ok = true;
                // Unlike the angle-bracket tags, closing forms in square brackets are hidden even
                // when nothing is open.
                if (body == U"-") {
                    if (colors.size() > 1) colors.pop_back();
                } else if (body == U"b") {
                    ++bold;
                } else if (body == U"/b") {
                    if (bold > 0) --bold;
                } else if (body == U"i") {
                    ++italic;
                } else if (body == U"/i") {
                    if (italic > 0) --italic;
                } else if (body == U"u" || body == U"/u" || body == U"s" || body == U"/s") {
                    // Underline and strike-through are read (and hidden) but not drawn.
                } else if (auto c = ParseHex(body, false)) {
                    colors.push_back(Apply(*c, colors.back()));
                } else {
                    ok = false;
                }
                if (ok) tagEnd = close + 1;
            }
        }
        // When no tag was recognised, just the opening character is taken as text and the scan
        // goes on inside it. In "<x<b>" the first bracket fails with the body "x<b", and the
        // second still opens bold.
        if (tagEnd > 0) {
            // The tag's own characters carry the state before it changed nothing visible.
            Mark m = state();
            m.tag = true;
            for (; i < tagEnd; ++i) marks[i] = m;
            continue;
        }
        marks[i] = state();
        ++i;
    }
    return marks;
}

// Writes one code point as one to four bytes: U+00E9 becomes C3 A9. It expects values as Decode
// yields them, at most U+10FFFF.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Everything one layout pass needs about a code point.
struct Shaped {
    // After Shape this serves only as a sign that something is drawn; sizes and positions are read
    // from the copy.
    const GlyphInfo* glyph = nullptr;
    GlyphInfo copy;        // the glyph as it was placed (the atlas may move on later)
    float advance = 0;     // units, letter spacing included
    float kern = 0;        // units, against the previous drawn character
    float lineHeight = 0;  // units
    float ascender = 0;
    int px = 0;
    float unit = 1;  // pixels of the glyph per layout unit
    bool newline = false;
    bool space = false;
    bool breakBefore = false;  // a line may start here (CJK)
    bool breakAfter = false;   // a line may end here (blanks, CJK)
};

// One layout at one font size. Shape fills shaped_, Break reads it to fill lines_, and Place needs
// both, so Run's order is fixed. The text, marks and settings are held by reference and must
// outlive the object.
class Pass {
  public:
    Pass(const std::u32string& text, const std::vector<Mark>& marks, const TextSettings& s,
         float size)
        : t_(text), marks_(marks), s_(s), size_(size) {
        // Zero and negative factors count as 1, because scale_ is used as a divisor later.
        scale_ = s.scaleFactor > 0 ? s.scaleFactor : 1;
    }

    TextLayout Run(bool wrap, float width, bool truncate, float height) {
        TextLayout out;
        out.fontSize = size_;
        out.rect = s_.rect;
        Font* font = s_.font;
        // Without a font the result carries only the size and the box.
        if (!font) return out;
        const int resetsBefore = font->AtlasResets();
        Shape(*font);
        if (font->AtlasResets() != resetsBefore) {
            // The atlas started afresh while this text was placed: place it once more so all of
            // its glyphs are in the new atlas.
            Shape(*font);
        }
        Break(wrap, width);
        Place(out, truncate, height);
        out.texture = font->AtlasTexture();
        out.atlasGeneration = font->AtlasGeneration();
        // Done after shaping is over. Growth leaves a glyph's pixel position alone but changes its
        // texture coordinates, so these must come from the final atlas side.
        for (TextQuad& q : out.quads) q.uv = font->GlyphUV(shaped_[q.character].copy);
        return out;
    }

  private:
    void Shape(Font& font) {
        shaped_.assign(t_.size(), Shaped{});
        const GlyphInfo* prev = nullptr;
        int prevPx = 0;
        for (std::size_t i = 0; i < t_.size(); ++i) {
            Shaped& sh = shaped_[i];
            const Mark& m = marks_[i];
            const char32_t c = t_[i];
            const float size = size_ * m.sizeScale;
            // Glyphs are rendered at device pixels and measured in layout units. Size 12 at scale
            // factor 2 asks for 24 pixels with a unit of 2, so an advance of 14 pixels counts as 7
            // units.
            sh.px = std::clamp(static_cast<int>(std::lround(size * scale_)), Font::kMinPixelSize,
                               Font::kMaxPixelSize);
            sh.unit = PixelsPerUnit(sh.px, size);
            const FontMetrics fm = Metrics(font, sh.px);
            sh.lineHeight = fm.lineHeight / sh.unit;
            sh.ascender = fm.ascender / sh.unit;
            // Skipped without touching prev, so kerning carries on across a tag.
            if (m.tag || c == U'\r') continue;
            if (c == U'\n') {
                sh.newline = true;
                prev = nullptr;
                continue;
            }
            if (c == U'\t') {
                const GlyphInfo* space = font.Glyph(U' ', sh.px, FontStyle::Normal);
                // A tab is four spaces wide. Without a space glyph a third of the pixel size
                // stands in: at 12 pixels that is 4 * 4 = 16.
                sh.advance = (space ? space->advance : sh.px / 3.0f) * 4 / sh.unit;
                sh.space = sh.breakAfter = true;
                prev = nullptr;
                continue;
            }
            if (IsControl(c)) continue;
            const GlyphInfo* g = font.Glyph(c, sh.px, static_cast<FontStyle>(m.style & 3));
            if (!g) continue;
            sh.glyph = g;
            sh.copy = *g;
            // Letter spacing follows every glyph, so Break and Place take it off again at a line's
            // end.
            sh.advance = g->advance / sh.unit + s_.spacingX;
            // Kerning distances belong to one pixel size, so a pair across a size change gets
            // none.
            if (prev && prevPx == sh.px) sh.kern = font.Kerning(*prev, *g, sh.px) / sh.unit;
            sh.space = IsSpace(c);
            sh.breakAfter = sh.space || IsCjk(c);
            sh.breakBefore = IsCjk(c);
            prev = g;
            prevPx = sh.px;
        }
    }

    // Remembers the last size asked for; -1 matches no clamped size, so the first call goes
    // through. Place also reads metrics_ directly after calling this.
    FontMetrics Metrics(Font& font, int px) {
        if (px == metricsPx_) return metrics_;
        metricsPx_ = px;
        metrics_ = font.Metrics(px);
        return metrics_;
    }

    // Line ranges: [start, end) with the line break (if any) inside.
    void Break(bool wrap, float width) {
        lines_.clear();
        const std::size_t n = t_.size();
        // Empty text has no lines at all, so its printed size is zero.
        if (n == 0) return;
        std::size_t start = 0;
        // Every line that is followed by another ends past its start, which is what makes this
        // loop finish.
        while (start <= n) {
            float x = 0;
            std::size_t lastBreak = 0;  // one past the last place the line may end; 0: none
            std::size_t i = start;
            std::size_t end = n;
            bool hardBreak = false;
            for (; i < n; ++i) {
                const Shaped& sh = shaped_[i];
                if (sh.newline) {
                    end = i + 1;
                    hardBreak = true;
                    break;
                }
                // The first character of a line has no neighbour to be kerned against.
                const float kern = i == start ? 0 : sh.kern;
                // The spacing after the last character needs no room: with 90 used, an advance of
                // 12 and spacing 2, the right edge is exactly 100.
                const float right = x + kern + sh.advance - s_.spacingX;
                // A blank may hang over the edge without causing a wrap. A line must hold
                // something drawn before it can wrap, so in a box narrower than one character each
                // line still takes one.
                if (wrap && !sh.space && right > width + kEpsilon && i > start &&
                    HasDrawn(start, i)) {
                    // A CJK character starts the new line itself; otherwise the line ends at the
                    // last permitted place, or inside the word when there was none. In "hello
                    // world" the blank at index 5 sets lastBreak to 6, so "world" moves down
                    // whole.
                    if (sh.breakBefore)
                        end = i;
                    else if (lastBreak > start)
                        end = lastBreak;
                    else
                        end = i;
                    break;
                }
                x += kern + sh.advance;
                if (sh.breakAfter) lastBreak = i + 1;
                // Allows a break between Latin text and a CJK character that follows it directly.
                if (i + 1 < n && shaped_[i + 1].breakBefore) lastBreak = std::max(lastBreak, i + 1);
            }
            if (i >= n && !hardBreak) end = n;
            // Blanks after a wrap point stay on the line they end (they take no width there).
            if (!hardBreak && end < n)
                while (end < n && shaped_[end].space) ++end;
            lines_.push_back({start, end});
            if (end >= n && !hardBreak) break;
            // A final newline opens one more, empty line: "a\n" gives [0, 2) and [2, 2).
            if (hardBreak && end == n) {
                lines_.push_back({n, n});
                break;
            }
            start = end;
        }
    }

    // Glyph pixels per layout unit for a glyph of `px` pixels standing for `size` units: the
    // scale factor, unless the pixel size was held inside the font's range, when the glyphs
    // are drawn larger or smaller than their pixels so the text keeps its size.
    float PixelsPerUnit(int px, float size) const {
        // When the rounded size equals px, nothing was clamped. Size 600 at scale 1 is held to 512
        // pixels, so the unit becomes 512 / 600, about 0.853, and the glyphs are stretched back to
        // 600.
        if (size <= 0 || std::lround(size * scale_) == px) return scale_;
        return static_cast<float>(px) / size;
    }

    // Tags and control characters do not count, so markup at the start of a line cannot cause a
    // wrap by itself.
    bool HasDrawn(std::size_t from, std::size_t to) const {
        for (std::size_t k = from; k < to; ++k)
            if (shaped_[k].advance > 0 || shaped_[k].glyph) return true;
        return false;
    }

    void Place(TextLayout& out, bool truncate, float height) {
        const int total = static_cast<int>(t_.size());
        out.characters.assign(t_.size(), TextCharacter{});
        // Set for the whole text up front, since lines that get cut are never visited by the
        // placing loop below.
        for (int i = 0; i < total; ++i) out.characters[i].tag = marks_[i].tag;
        const int basePx = std::clamp(static_cast<int>(std::lround(size_ * scale_)),
                                      Font::kMinPixelSize, Font::kMaxPixelSize);
        const float baseUnit = PixelsPerUnit(basePx, size_);
        const float baseLine = Metrics(*s_.font, basePx).lineHeight / baseUnit;
        // Reads metrics_ as the Metrics call on the line above left it, so the two must stay in
        // this order. Both base values serve lines without characters of their own.
        const float baseAscender = metrics_.ascender / baseUnit;

        // Line boxes first (widths and heights), then what fits, then positions.
        struct Box {
            std::size_t start, end;
            float width, height, ascender;
        };
        std::vector<Box> boxes;
        boxes.reserve(lines_.size());
        for (const auto& [start, end] : lines_) {
            Box b{start, end, 0, 0, 0};
            float x = 0, drawnRight = 0, lineH = 0, asc = 0;
            bool any = false;
            for (std::size_t i = start; i < end; ++i) {
                const Shaped& sh = shaped_[i];
                if (sh.newline || marks_[i].tag) continue;
                lineH = std::max(lineH, sh.lineHeight);
                asc = std::max(asc, sh.ascender);
                // Kerning and advances add up as in Break and in the placing loop below; if the
                // three differed, lines would wrap or align by a width they do not have.
                x += (i == start ? 0 : sh.kern) + sh.advance;
                if (!sh.space && (sh.glyph || sh.advance > 0)) {
                    // Trailing blanks move x but not the measured width, so they do not push
                    // centred or right-aligned lines aside. Two letters and two blanks of 10 each
                    // measure 20, not 40.
                    drawnRight = x - s_.spacingX;
                    any = true;
                }
            }
            b.width = any ? drawnRight : 0;
            // Line spacing scales the height but not the ascender, so the extra room falls below
            // the characters.
            b.height = (lineH > 0 ? lineH : baseLine) * s_.lineSpacing;
            b.ascender = asc > 0 ? asc : baseAscender;
            boxes.push_back(b);
        }

        std::size_t kept = boxes.size();
        float printedH = 0;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            // Lines are kept while their sum fits. Three lines of 20 with spacing 5 add up to 20,
            // 45 and 70, so a truncating box of 60 keeps two and prints 45. Even the first line
            // can be dropped.
            const float h = printedH + (k > 0 ? s_.spacingY : 0) + boxes[k].height;
            // A maxLines of 0 means no limit.
            const bool overLines = s_.maxLines > 0 && static_cast<int>(k) >= s_.maxLines;
            if (overLines || (truncate && h > height + kEpsilon)) {
                kept = k;
                out.fits = false;
                break;
            }
            printedH = h;
        }
        float printedW = 0;
        for (std::size_t k = 0; k < kept; ++k) printedW = std::max(printedW, boxes[k].width);
        out.printedSize = {printedW, printedH};
        // Overflow clears fits even when nothing was cut, and the search for a smaller size
        // depends on that. A side of 0 sets no limit.
        if (s_.rect.width > 0 && printedW > s_.rect.width + kEpsilon) out.fits = false;
        if (s_.rect.height > 0 && printedH > s_.rect.height + kEpsilon) out.fits = false;

        Rect box = s_.rect;
        // With y pointing up, the top edge is the one held: a box from 0 to 50 around 20 of text
        // becomes 30 to 50.
        if (s_.fit == TextFit::ResizeFreely)
            box = Rect(box.x, box.YMax() - printedH, printedW, printedH);
        if (s_.fit == TextFit::ResizeHeight)
            box = Rect(box.x, box.YMax() - printedH, box.width, printedH);
        out.rect = box;

        // The anchors run in rows of three. LowerCenter is 7, so 7 % 3 = 1 centres it across and 7
        // / 3 = 2 puts it at the bottom.
        const int anchor = static_cast<int>(s_.alignment);
        const float hAlign = static_cast<float>(anchor % 3) * 0.5f;
        const float vAlign = static_cast<float>(anchor / 3) * 0.5f;
        // Rounds to whole device pixels counted from the box's corner, so glyph pixels are not
        // smeared between screen pixels. At scale 2, 3.3 units are 6.6 pixels, rounded to 7, which
        // is 3.5 units.
        auto snap = [&](float v, float origin) {
            return origin + std::round((v - origin) * scale_) / scale_;
        };
        // Text of 40 centred in a box of 100 starts 30 below the top. Taller text gives a negative
        // difference and sticks out evenly on both sides.
        float top = box.YMax() - (box.height - printedH) * vAlign;
        top = snap(top, box.y);
        out.lines.reserve(kept);
        for (std::size_t k = 0; k < kept; ++k) {
            const Box& b = boxes[k];
            TextLine line;
            line.firstCharacter = static_cast<int>(b.start);
            line.characterCount = static_cast<int>(b.end - b.start);
            line.top = top;
            line.height = b.height;
            line.width = b.width;
            // Snapping the baseline once keeps the line's glyphs level with each other; below,
            // only x is snapped per glyph.
            line.baseline = snap(top - b.ascender, box.y);
            const float left = snap(box.x + (box.width - b.width) * hAlign, box.x);
            float pen = left;
            for (std::size_t i = b.start; i < b.end; ++i) {
                const Shaped& sh = shaped_[i];
                TextCharacter& ch = out.characters[i];
                ch.line = static_cast<int>(k);
                if (i > b.start) pen += sh.kern;
                // Tags and blanks get a cursor as well; a tag has no advance, so the pen stays
                // where it is.
                ch.cursor = {pen, line.baseline};
                ch.advance = sh.advance;
                // Characters without a visible box get no quad, and VertexStream later recognises
                // them by a negative quad.
                if (sh.glyph && sh.copy.width > 0 && sh.copy.height > 0 && !sh.space) {
                    TextQuad q;
                    const float x0 = snap(pen + sh.copy.left / sh.unit, box.x);
                    const float y1 = line.baseline + sh.copy.top / sh.unit;
                    // The glyph's top is measured up from the baseline, while the rectangle starts
                    // at its lower edge, so the height is subtracted.
                    q.rect = Rect(x0, y1 - static_cast<float>(sh.copy.height) / sh.unit,
                                  static_cast<float>(sh.copy.width) / sh.unit,
                                  static_cast<float>(sh.copy.height) / sh.unit);
                    q.color = marks_[i].color;
                    q.character = static_cast<int>(i);
                    ch.quad = static_cast<int>(out.quads.size());
                    out.quads.push_back(q);
                }
                pen += sh.advance;
            }
            out.lines.push_back(line);
            top -= b.height + s_.spacingY;
        }
        // The count is the start of the first dropped line, so it includes tags and newlines and
        // can serve as an index into the decoded text.
        out.visibleCharacters =
            kept == 0 ? 0 : static_cast<int>(kept < boxes.size() ? boxes[kept].start : t_.size());
    }

    const std::u32string& t_;
    const std::vector<Mark>& marks_;
    const TextSettings& s_;
    float size_;
    float scale_ = 1;
    std::vector<Shaped> shaped_;
    std::vector<std::pair<std::size_t, std::size_t>> lines_;
    int metricsPx_ = -1;
    FontMetrics metrics_;
};

// The work that does not depend on the font size, done once and reused by each size tried.
struct Prepared {
    std::u32string text;
    std::vector<Mark> marks;
    bool cut = false;
};

Prepared Prepare(std::string_view text, const TextSettings& s) {
    Prepared p;
    // One code point more than the limit is decoded, so a text of exactly the limit is not taken
    // for a cut one.
    p.text = TextGenerator::Decode(text, TextLayout::kMaxCharacters + 1);
    if (p.text.size() > TextLayout::kMaxCharacters) {
        p.text.resize(TextLayout::kMaxCharacters);
        p.cut = true;
        Log::Warning("Text of " + std::to_string(text.size()) +
                     " bytes is laid out only up to its first " +
                     std::to_string(TextLayout::kMaxCharacters) + " characters");
    }
    // Runs after the cut, so the marks match the text in length. Tag sizes are relative to the
    // size given here, which must follow the same fallback to 1 as LayoutPrepared.
    p.marks = ParseMarkup(p.text, s, s.fontSize > 0 ? s.fontSize : 1);
    return p;
}

TextLayout LayoutPrepared(const Prepared& p, const TextSettings& s) {
    const bool freely = s.fit == TextFit::ResizeFreely;
    // A freely resizing box has no width to wrap at, and neither does one with a zero or negative
    // width.
    const bool wrap =
        !freely && s.horizontalOverflow == HorizontalWrapMode::Wrap && s.rect.width > 0;
    const bool truncate = !freely && s.fit != TextFit::ResizeHeight &&
                          s.verticalOverflow == VerticalWrapMode::Truncate;
    auto at = [&](float size) {
        Pass pass(p.text, p.marks, s, size);
        TextLayout l = pass.Run(wrap, s.rect.width, truncate, s.rect.height);
        if (freely || s.fit == TextFit::ResizeHeight) {
            // The box follows the text, so only the character limit and the line limit cut it.
            l.fits = l.visibleCharacters == static_cast<int>(p.text.size()) || p.text.empty();
        }
        if (p.cut) {
            l.fits = false;
            l.cutAtLimit = true;
        }
        return l;
    };
    const float size = s.fontSize > 0 ? s.fontSize : 1;
    TextLayout best = at(size);
    // A text cut at the character limit never counts as fitting, so trying smaller sizes would be
    // wasted.
    if (s.fit != TextFit::Shrink || best.fits || p.cut) return best;
    // The largest whole size that fits; below the smallest, the smallest as it comes out.
    int lo = std::max(1, static_cast<int>(std::ceil(s.minFontSize)));
    // The set size itself has failed already, so the search starts at the next smaller whole
    // number: 39 for 40, and 40 for 40.5.
    int hi = static_cast<int>(std::ceil(size)) - 1;
    if (hi < lo) return best;
    std::optional<TextLayout> found;
    // Halves the range each time, on the rule that sizes below a fitting one fit too. From 10 to
    // 39 it tries 24 first, then 25 to 39 or 10 to 23, and needs at most five passes for 30 sizes.
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        TextLayout l = at(static_cast<float>(mid));
        if (l.fits) {
            found = std::move(l);
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (found) return std::move(*found);
    return at(static_cast<float>(std::max(1, static_cast<int>(std::ceil(s.minFontSize)))));
}

}  // namespace

namespace {

// One code point of UTF-8 at `i`: its value (U+FFFD for a bad byte) and its length in bytes.
char32_t DecodeAt(const unsigned char* p, std::size_t n, std::size_t i, std::size_t& len) {
    const unsigned char b = p[i];
    // The length stays 1 until the whole sequence has proved good, so after a bad byte decoding
    // resumes at the very next one and always moves forward.
    len = 1;
    if (b < 0x80) return b;
    // Continuation bytes without a lead and bytes from F8 up cannot start a character.
    if ((b & 0xE0) != 0xC0 && (b & 0xF0) != 0xE0 && (b & 0xF8) != 0xF0) return 0xFFFD;
    const std::size_t want = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    // Keeps the lead byte's payload, and each further byte adds six bits: E4 B8 AD gives 4, then
    // 0x138, then 0x4E2D.
    char32_t v = b & (want == 2 ? 0x1F : want == 3 ? 0x0F : 0x07);
    if (i + want > n) return 0xFFFD;
    for (std::size_t k = 1; k < want; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return 0xFFFD;
        v = (v << 6) | (p[i + k] & 0x3F);
    }
    // The smallest value allowed for each length rejects overlong forms: C0 80 would decode to 0,
    // below 0x80. Surrogates and values above U+10FFFF are rejected as well.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[want] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0xFFFD;
    len = want;
    return v;
}

}  // namespace

std::u32string TextGenerator::Decode(std::string_view text, std::size_t limit) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is a sufficient upper bound.
    out.reserve(std::min(text.size(), limit));
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && out.size() < limit) {
        std::size_t len = 1;
        out.push_back(DecodeAt(p, n, i, len));
        i += len;
    }
    return out;
}

// Steps through the bytes exactly as Decode does, so a count of decoded characters maps back to a
// byte offset. For two characters of two and three bytes it returns 5; a count past the end gives
// the whole size.
std::size_t TextGenerator::PrefixBytes(std::string_view text, std::size_t codePoints) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (std::size_t count = 0; i < n && count < codePoints; ++count) {
        std::size_t len = 1;
        DecodeAt(p, n, i, len);
        i += len;
    }
    return i;
}

TextLayout TextGenerator::Layout(std::string_view text, const TextSettings& settings) {
    return LayoutPrepared(Prepare(text, settings), settings);
}

// Measures the widest line with wrapping, cutting, fitting and the line limit switched off. The
// caller's settings stay untouched, as a copy is changed.
float TextGenerator::PreferredWidth(std::string_view text, const TextSettings& settings) {
    TextSettings s = settings;
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.fit = TextFit::None;
    s.maxLines = 0;
    return Layout(text, s).printedSize.x;
}

// Keeps the horizontal mode, so with wrapping on this is the height the text needs at the width of
// its box.
float TextGenerator::PreferredHeight(std::string_view text, const TextSettings& settings) {
    TextSettings s = settings;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.fit = TextFit::None;
    s.maxLines = 0;
    return Layout(text, s).printedSize.y;
}

bool TextGenerator::Wrap(std::string_view text, const TextSettings& settings,
                         std::string* wrapped) {
    TextSettings s = settings;
    // With a resizing box the height would never cut the text, and the result would say nothing
    // about the given box. Shrink stays in force.
    if (s.fit == TextFit::ResizeFreely || s.fit == TextFit::ResizeHeight) s.fit = TextFit::None;
    s.verticalOverflow = VerticalWrapMode::Truncate;
    // Prepared here instead of going through Layout, because the line ranges index this decoded
    // text.
    const Prepared p = Prepare(text, s);
    const TextLayout l = LayoutPrepared(p, s);
    if (wrapped) {
        wrapped->clear();
        for (std::size_t k = 0; k < l.lines.size(); ++k) {
            const TextLine& line = l.lines[k];
            const int end = line.firstCharacter + line.characterCount;
            int last = end;
            // A wrap point's blanks give way to the line break.
            if (k + 1 < l.lines.size() && (end == 0 || p.text[end - 1] != U'\n'))
                while (last > line.firstCharacter && IsSpace(p.text[last - 1])) --last;
            // Tags lie inside the line ranges, so the wrapped text keeps its markup.
            for (int i = line.firstCharacter; i < last; ++i) AppendUtf8(*wrapped, p.text[i]);
            // A line that ended in a newline has already copied it, so one is added only at a wrap
            // point. "hello world" broken after the blank becomes "hello\nworld".
            if (k + 1 < l.lines.size() && (last == 0 || p.text[last - 1] != U'\n'))
                *wrapped += '\n';
        }
    }
    return l.fits;
}

// Emits six vertices for every code point, markup included, so character i always starts at vertex
// 6 * i.
std::vector<TextVertex> TextLayout::VertexStream() const {
    std::vector<TextVertex> out;
    out.reserve(characters.size() * 6);
    for (const TextCharacter& ch : characters) {
        if (ch.quad < 0) {
            // A character without a quad gets six equal points at its cursor: they cover no area
            // but keep the numbering intact.
            const TextVertex v{ch.cursor, {0, 0}, Color::Clear()};
            for (int k = 0; k < 6; ++k) out.push_back(v);
            continue;
        }
        const TextQuad& q = quads[ch.quad];
        // The corners run from top left through top right and bottom right to bottom left, and
        // form two triangles that share the c0-c2 diagonal.
        const TextVertex c0{{q.rect.XMin(), q.rect.YMax()}, {q.uv.XMin(), q.uv.YMax()}, q.color};
        const TextVertex c1{{q.rect.XMax(), q.rect.YMax()}, {q.uv.XMax(), q.uv.YMax()}, q.color};
        const TextVertex c2{{q.rect.XMax(), q.rect.YMin()}, {q.uv.XMax(), q.uv.YMin()}, q.color};
        const TextVertex c3{{q.rect.XMin(), q.rect.YMin()}, {q.uv.XMin(), q.uv.YMin()}, q.color};
        out.insert(out.end(), {c0, c1, c2, c2, c3, c0});
    }
    return out;
}

void TextLayout::AppendTo(DrawCall& call, const std::function<Vector2(Vector2)>& toScreen) const {
    // A layout that draws nothing leaves the call untouched, its texture included.
    if (quads.empty()) return;
    // The call has a single texture, so vertices already in it must belong to the same atlas.
    call.texture = texture;
    call.vertices.reserve(call.vertices.size() + quads.size() * 4);
    call.indices.reserve(call.indices.size() + quads.size() * 6);
    for (const TextQuad& q : quads) {
        // Indices count from what the call already holds: after 8 vertices, the first quad uses 8,
        // 9, 10, 10, 11, 8.
        const auto base = static_cast<std::uint32_t>(call.vertices.size());
        call.vertices.push_back(
            {toScreen({q.rect.XMin(), q.rect.YMax()}), {q.uv.XMin(), q.uv.YMax()}, q.color});
        call.vertices.push_back(
            {toScreen({q.rect.XMax(), q.rect.YMax()}), {q.uv.XMax(), q.uv.YMax()}, q.color});
        call.vertices.push_back(
            {toScreen({q.rect.XMax(), q.rect.YMin()}), {q.uv.XMax(), q.uv.YMin()}, q.color});
        call.vertices.push_back(
            {toScreen({q.rect.XMin(), q.rect.YMin()}), {q.uv.XMin(), q.uv.YMin()}, q.color});
        call.indices.insert(call.indices.end(),
                            {base, base + 1, base + 2, base + 2, base + 3, base});
    }
}

void TextLayout::AppendTo(DrawCall& call, Vector2 offset, float scale) const {
    // Scales first and moves afterwards, so the offset is in target units: (10, 4) at scale 2 with
    // offset (5, 5) lands at (25, 13).
    AppendTo(call, [&](Vector2 p) { return p * scale + offset; });
}

}  // namespace engine
