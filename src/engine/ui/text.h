#pragma once
// A canvas text: the string, its font and style, how it is aligned, wrapped and cut in its
// rectangle, and its preferred size. The glyphs come from the installed UITextLayout
// (text_layout.h): Generate's four vertices per character become the mesh (triangles 0-1-2 and
// 2-3-0 per character, so the vertex stream has six per character), and the mesh effects on
// the object (a letter spacing) rewrite them. Without a layout engine the text draws nothing
// and its preferred size is 0 × 0.
//
// Best fit: with resizeTextForBestFit the largest size from resizeTextMaxSize down to
// resizeTextMinSize whose text fits the rectangle is used (the smallest when none fits).

#include <string>

#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine {

class Asset;

class Text : public Graphic {
  public:
    const std::string& text() const { return text_; }
    void SetText(std::string value);

    // The font asset; none: the layout engine's default.
    Asset* font() const { return font_.Get(); }
    void SetFont(Asset* f);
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
    // Settings for the layout engine, at a font size.
    UITextSettings GenerationSettings(int size) const;

    template <class D>
    static void Describe(D& d) {
        d.Name("Text").Base(kClass<Graphic>);
        d.Property(
            "text", [](const Text& t) { return t.text(); }, &Text::SetText);
        d.Property("font", &Text::font, &Text::SetFont, kScriptOnly);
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

  private:
    std::string text_;
    Handle<Asset> font_;
    int fontSize_ = 14;
};

}  // namespace engine
