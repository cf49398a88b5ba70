#pragma once
// Where the text layout engine plugs in: the canvas Text and the toolkit's UILabel hand their
// settings and text to the installed UITextLayout and draw the quads it returns; without one
// installed they draw nothing and measure 0 × 0.
//
// The contract a layout engine keeps:
//   - Generate gives exactly four vertices per code point of the text, in text order (so a
//     mesh effect can find character k at vertices 4k … 4k + 3, and the vertex stream has six
//     per character): top-left, top-right, bottom-right, bottom-left of the glyph's quad, in
//     the rectangle's local space with the pivot at the origin, x right and y up, coloured
//     with the settings' colour (or a markup colour). A code point that draws nothing (a
//     space, a line break, a markup tag's characters, a glyph cut off by truncation) gets four
//     vertices at one point where its pen position is.
//   - markup: RichText reads <color=#rrggbb[aa]> or <color=name>, <b>, <i>, <size=n> and their
//     closing tags; BBCode reads [rrggbb], [rrggbbaa], [-] (the colour before), [b] [i] [u]
//     [s] and [/b] [/i] [/u] [/s]. ParseMarkup (text_markup.h) splits a text into such runs,
//     for the engine to use.
//   - Measure is the printed size with the same settings (a wrapping axis limited by extents,
//     an overflowing one not); Wrap breaks the text into lines that fit extents.x and keeps
//     the lines that fit extents.y (maxLineCount lines at most when set), returning whether
//     the whole text fitted.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/text/text_anchor.h"
#include "engine/ui/vertex_helper.h"
#include "engine/vector2.h"

namespace engine {

class Asset;

enum class TextMarkup { None = 0, RichText = 1, BBCode = 2 };

struct UITextSettings {
    // The font asset (the fonts layer's type); null: the layout engine's default font.
    const Asset* font = nullptr;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    // Line height as a multiple of the font's own.
    float lineSpacing = 1;
    // Extra units between characters and between lines (the toolkit's spacingX, spacingY).
    float characterSpacing = 0;
    float extraLineSpacing = 0;
    TextMarkup markup = TextMarkup::None;
    TextAnchor alignment = TextAnchor::UpperLeft;
    // The toolkit's Justified alignment: wrapped lines stretch to the full width.
    bool justify = false;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    // The rectangle laid out in and its pivot (0..1 on each axis).
    Vector2 extents{100, 100};
    Vector2 pivot{0.5f, 0.5f};
    Color color{1, 1, 1, 1};
    // At most this many lines (0: no limit).
    int maxLineCount = 0;
    // Device pixels per unit, for glyphs rasterized at the size they are shown.
    float scaleFactor = 1;
};

struct UITextLayoutResult {
    std::vector<UIVertex> vertices;  // four per code point
    Vector2 printedSize;
    int lineCount = 0;
};

class UITextLayout {
  public:
    virtual ~UITextLayout() = default;
    virtual void Generate(std::string_view text, const UITextSettings& settings,
                          UITextLayoutResult& out) = 0;
    virtual Vector2 Measure(std::string_view text, const UITextSettings& settings) = 0;
    virtual bool Wrap(std::string_view text, const UITextSettings& settings,
                      std::string& wrapped) = 0;

    // The engine in use, or null. The fonts layer installs its engine at start-up (tests
    // install their own); installing null removes it.
    static UITextLayout* Current();
    static void Install(std::shared_ptr<UITextLayout> layout);
};

}  // namespace engine
