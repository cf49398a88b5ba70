#pragma once
// Text layout: places the characters of a text in a box with a font, size, style, alignment,
// wrapping, overflow and fitting rules, line and letter spacing and colour markup, and gives
// back one quad per drawn glyph (in the box's units, y up), the lines, the printed size and
// the per-character vertex stream (six vertices per character) that mesh effects rewrite.
//
// Both the canvas UI's text and the toolkit's label lay out through here; each maps its own
// settings onto TextSettings (see docs/text-and-drawing.md).
//
// Markup, when switched on:
//   rich text  <color=#rrggbb> <color=#rrggbbaa> <color=red> ... </color>, <b></b>, <i></i>,
//              <size=N></size>
//   encoding   [rrggbb] [rrggbbaa] ... [-] (back to the colour before), [b][/b], [i][/i],
//              [u][/u] and [s][/s] (read and hidden; underline and strike-through not drawn)
// An unknown or malformed tag is drawn as the characters it is made of. Tag characters stay in
// the per-character output (with no quad), so character indices follow the source text.
//
// A text longer than kMaxCharacters code points is laid out up to that many, with a log line:
// a huge label costs a bounded layout, never a hang.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/draw_list.h"
#include "engine/rect.h"
#include "engine/text/font.h"
#include "engine/text/text_anchor.h"
#include "engine/vector2.h"

namespace engine {

// What happens when the text does not fit the box (beside the two wrap modes):
//   None          keep the size; the wrap modes decide
//   Shrink        the largest size from minFontSize up to fontSize at which it fits (then the
//                 wrap modes decide); the toolkit's ShrinkContent, the canvas's best fit
//   ResizeFreely  no wrapping; the box becomes the printed size
//   ResizeHeight  wrap into the width; the box's height becomes the printed height
enum class TextFit { None = 0, Shrink, ResizeFreely, ResizeHeight };

struct TextSettings {
    Font* font = nullptr;
    float fontSize = 14;  // in the box's units
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // The box, in the units the quads come out in, y up.
    Rect rect;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    TextFit fit = TextFit::None;
    float minFontSize = 1;  // Shrink stops here
    // Baseline to baseline, as a multiple of the font's line height, plus spacingY units.
    float lineSpacing = 1;
    // Extra units after every character (letter spacing) and between lines.
    float spacingX = 0;
    float spacingY = 0;
    // At most this many lines (0: no limit); the rest counts as not fitting.
    int maxLines = 0;
    bool richText = false;
    bool encoding = false;
    // The colour of text without a colour tag; tags replace its rgb (and alpha when given).
    Color color = Color::White();
    // Screen pixels per unit: glyphs are rendered at fontSize × scaleFactor pixels, so text
    // drawn scaled up stays sharp.
    float scaleFactor = 1;
};

// One drawn glyph.
struct TextQuad {
    Rect rect;  // in the box's units
    Rect uv;    // in the font's atlas, (0,0) bottom-left
    Color color;
    int character = 0;  // index into TextLayout::characters
};

// One code point of the source text.
struct TextCharacter {
    Vector2 cursor;     // pen position on the baseline before the character
    float advance = 0;  // 0 for tag characters and line breaks
    int line = -1;      // -1 when not laid out (cut by truncation or the character limit)
    int quad = -1;      // index into quads, -1 for blanks, tags and cut characters
    bool tag = false;   // part of a markup tag
};

struct TextLine {
    int firstCharacter = 0;
    int characterCount = 0;  // including its line break, if any
    float top = 0;           // y of the line's top
    float baseline = 0;
    float height = 0;
    float width = 0;  // drawn width (trailing blanks excluded)
};

// The stream vertex of a character: position in the box's units, atlas uv, colour.
struct TextVertex {
    Vector2 position;
    Vector2 uv;
    Color color;
};

class TextLayout {
  public:
    static constexpr std::size_t kMaxCharacters = 65536;

    // The atlas the quads sample (the font's); null when nothing was drawn.
    const Texture2D* texture = nullptr;
    std::uint64_t atlasGeneration = 0;
    std::vector<TextQuad> quads;
    std::vector<TextCharacter> characters;
    std::vector<TextLine> lines;
    // Width of the widest line and height of the lines laid out, in units.
    Vector2 printedSize;
    // The box after fitting (ResizeFreely/ResizeHeight change it).
    Rect rect;
    float fontSize = 0;  // the size used (after Shrink)
    // Whether every character found a place (nothing truncated, no line limit hit, not cut by
    // the character limit).
    bool fits = true;
    // Characters of the source laid out before a truncation.
    int visibleCharacters = 0;
    bool cutAtLimit = false;

    // Six vertices per character of the source (two triangles: corners 0 1 2 2 3 0, with 0
    // the top-left, 1 top-right, 2 bottom-right, 3 bottom-left); blanks, tags and cut
    // characters repeat their pen position.
    std::vector<TextVertex> VertexStream() const;
    // Appends the quads to a draw call through a mapping from the box's units to screen
    // pixels; the call's texture becomes the atlas.
    void AppendTo(DrawCall& call, const std::function<Vector2(Vector2)>& toScreen) const;
    // The same with a plain offset and scale (units × scale + offset).
    void AppendTo(DrawCall& call, Vector2 offset, float scale = 1) const;
};

class TextGenerator {
  public:
    static TextLayout Layout(std::string_view text, const TextSettings& settings);
    // The width the text takes without wrapping, and the height it takes wrapped into the
    // box's width (both in units, at the given size: no fitting).
    static float PreferredWidth(std::string_view text, const TextSettings& settings);
    static float PreferredHeight(std::string_view text, const TextSettings& settings);
    // The toolkit's wrap: the text with line breaks where the box wraps it, up to what fits;
    // true when all of it fits. Markup stays in the result.
    static bool Wrap(std::string_view text, const TextSettings& settings, std::string* wrapped);
    // UTF-8 to code points; bad bytes become U+FFFD. At most `limit` code points.
    static std::u32string Decode(std::string_view text,
                                 std::size_t limit = TextLayout::kMaxCharacters);
    // How many bytes the first `codePoints` code points of a UTF-8 text take (as Decode counts
    // them): where to cut a text so that the layout takes all of what is left.
    static std::size_t PrefixBytes(std::string_view text, std::size_t codePoints);
};

}  // namespace engine
