#pragma once
// A canvas text: the string, its font and style, how it is aligned, wrapped and cut in its
// rectangle, and its preferred size. The glyphs come from the text layout
// (engine/text/text_layout.h, docs/text-and-drawing.md): each code point of the text, markup
// tags and line breaks included, becomes four mesh vertices (top-left, top-right,
// bottom-right, bottom-left, triangles 0-1-2 and 2-3-0), so the vertex stream has six per
// character; a character that draws nothing repeats its pen position. The mesh effects on the
// object (a letter spacing) rewrite them after every build. The mesh samples the font's glyph
// atlas (mainTexture).
//
// The font: the one set, else the package's built-in font (App::BuiltInFont()); without
// either the text draws nothing and its preferred size is 0 × 0. The mesh is built again when
// the font's atlas moves its glyphs (Font::AtlasGeneration) and when the text's size on the
// screen changes, so glyphs are rendered at the size they are shown.
//
// A text of more than TextLayout::kMaxCharacters code points is shown up to there, with one
// warning naming the object.
//
// Best fit: with resizeTextForBestFit the largest size from resizeTextMaxSize down to
// resizeTextMinSize whose text fits the rectangle is used (the smallest when none fits).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "engine/ui/graphic.h"

namespace engine {

class Text : public Graphic {
  public:
    const std::string& text() const { return text_; }
    void SetText(std::string value);

    // The font set; none: the built-in font.
    Font* font() const { return font_.Get(); }
    void SetFont(Font* f);
    // The font drawn with: font(), else the built-in font, else null.
    Font* activeFont() const;
    int fontSize() const { return fontSize_; }
    // At least 1; 0 and below are raised to 1.
    void SetFontSize(int size);
    // Code that writes these fields directly calls SetVerticesDirty after; files and scripts set
    // them through properties that do.
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1;
    // Colour and style tags (<color=#rrggbb>, <b>, <i>, <size=n>) are read, not shown.
    bool supportRichText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    // The size the whole text wants: unwrapped width, and height when wrapped in the
    // rectangle's width.
    float preferredWidth() const;
    float preferredHeight() const;
    // The size drawn (best fit applied).
    int FittedFontSize() const;
    // The layout's settings for this text: its rectangle in local units, best fit as the
    // layout's Shrink, glyphs rendered at the text's size on the screen.
    TextSettings GenerationSettings() const;

    // The font's glyph atlas (null before the first glyph).
    Texture2D* mainTexture() const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("Text").Base(kClass<Graphic>);
        d.Property(
            "text", [](const Text& t) { return t.text(); }, &Text::SetText);
        // By handle, so a template names the font as an asset and a copy keeps it.
        d.Property(
            "font", [](const Text& t) { return Handle<Font>(t.font()); },
            [](Text& t, Handle<Font> f) { t.SetFont(f.Get()); });
        d.Property("fontSize", &Text::fontSize, &Text::SetFontSize);
        d.Property("fontStyle", FieldGetter(&Text::fontStyle), DirtyingSetter(&Text::fontStyle));
        d.Property("lineSpacing", FieldGetter(&Text::lineSpacing),
                   DirtyingSetter(&Text::lineSpacing));
        d.Property("supportRichText", FieldGetter(&Text::supportRichText),
                   DirtyingSetter(&Text::supportRichText));
        d.Property("alignment", FieldGetter(&Text::alignment), DirtyingSetter(&Text::alignment));
        d.Property("horizontalOverflow", FieldGetter(&Text::horizontalOverflow),
                   DirtyingSetter(&Text::horizontalOverflow));
        d.Property("verticalOverflow", FieldGetter(&Text::verticalOverflow),
                   DirtyingSetter(&Text::verticalOverflow));
        d.Property("resizeTextForBestFit", FieldGetter(&Text::resizeTextForBestFit),
                   DirtyingSetter(&Text::resizeTextForBestFit));
        d.Property("resizeTextMinSize", FieldGetter(&Text::resizeTextMinSize),
                   DirtyingSetter(&Text::resizeTextMinSize));
        d.Property("resizeTextMaxSize", FieldGetter(&Text::resizeTextMaxSize),
                   DirtyingSetter(&Text::resizeTextMaxSize));
        d.Property("preferredWidth", &Text::preferredWidth);
        d.Property("preferredHeight", &Text::preferredHeight);
    }

  protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    bool MeshOutOfDate() const override;

  private:
    // Screen pixels per local unit of the text, as its canvas shows it.
    float PixelScale() const;
    // The text up to the layout's character limit (warned about once per text).
    std::string_view ShownText() const;

    std::string text_;
    Handle<Font> font_;
    int fontSize_ = 14;
    // What the mesh was built from: a changed atlas or screen size builds it again.
    const Font* builtFont_ = nullptr;
    std::uint64_t builtGeneration_ = 0;
    float builtScale_ = 1;
    mutable std::uint64_t scaleCheckedAt_ = 0;
    mutable bool longTextWarned_ = false;
};

}  // namespace engine
