#pragma once
// A text label: the status line, dialog texts, button captions. The glyphs come from the text
// layout (engine/text/text_layout.h, docs/text-and-drawing.md) with the label's font, else
// the package's built-in font (App::BuiltInFont()); without either the label draws nothing
// and its printed size is 0 × 0. The label draws from the font's glyph atlas (mainTexture) and
// lays out again when the atlas moves its glyphs (Font::AtlasGeneration) or the label shows
// at another size on the screen: glyphs are rendered at the pixel size they are shown.
//
// Overflow, applied before every fill (and when printedSize is read):
//   ShrinkContent  the text wraps into width × height at the largest font size (from fontSize
//                  down to 1) at which it all fits;
//   ClampContent   it wraps into width × height and what does not fit is left out;
//   ResizeFreely   the widget takes the size of the unwrapped text;
//   ResizeHeight   it wraps into the width and the height follows the text.
// Alignment: left, centre or right from `alignment` (Automatic: from the pivot; Justified is
// drawn left-aligned); top, middle or bottom from the pivot.
// supportEncoding reads colour tags ([ff0000]red[-], [b], [i]; [u] and [s] are read but not
// drawn); a tag's colour is tinted by the label's colour as untagged text is. effectStyle draws
// a shadow (one copy offset by effectDistance, down and to the right), an outline (four
// copies) or an outline8 (eight) in effectColor under the text.
//
// A text of more than TextLayout::kMaxCharacters code points is shown up to there, with one
// warning naming the label.
//
// Write the text through SetText (scripts and files do): a direct write to `text` is only
// shown after the next change.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "toolkit/ui_widget.h"

namespace toolkit {

class UILabel : public UIWidget {
  public:
    enum class Overflow { ShrinkContent = 0, ClampContent = 1, ResizeFreely = 2, ResizeHeight = 3 };
    enum class Alignment { Automatic = 0, Left = 1, Center = 2, Right = 3, Justified = 4 };
    enum class Effect { None = 0, Shadow = 1, Outline = 2, Outline8 = 3 };

    std::string text;
    void SetText(std::string value);

    // The font set; none: the built-in font.
    engine::Font* font() const { return font_.Get(); }
    void SetFont(engine::Font* f);
    // The font drawn with: font(), else the built-in font, else null.
    engine::Font* activeFont() const;
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    engine::FontStyle fontStyle() const { return fontStyle_; }
    void SetFontStyle(engine::FontStyle s);
    Alignment alignment() const { return alignment_; }
    void SetAlignment(Alignment a);
    Overflow overflowMethod() const { return overflow_; }
    void SetOverflowMethod(Overflow o);
    int spacingX() const { return spacingX_; }
    void SetSpacingX(int s);
    int spacingY() const { return spacingY_; }
    void SetSpacingY(int s);
    // At most this many lines (0: no limit); 1 keeps the text on one line.
    int maxLineCount() const { return maxLineCount_; }
    void SetMaxLineCount(int n);
    bool multiLine() const { return maxLineCount_ != 1; }
    void SetMultiLine(bool on) { SetMaxLineCount(on ? 0 : 1); }
    bool supportEncoding() const { return encoding_; }
    void SetSupportEncoding(bool on);
    Effect effectStyle() const { return effect_; }
    void SetEffectStyle(Effect e);
    engine::Color effectColor() const { return effectColor_; }
    void SetEffectColor(engine::Color c);
    engine::Vector2 effectDistance() const { return effectDistance_; }
    void SetEffectDistance(engine::Vector2 d);
    bool isGrey() const { return grey_; }
    void SetIsGrey(bool g);

    // The size the shown text takes, after the overflow rule.
    engine::Vector2 printedSize();
    // The text as shown (clamped, or as it was when it all fitted).
    const std::string& processedText();
    // The font size drawn (ShrinkContent may take a smaller one).
    int finalFontSize();
    // Wraps a text into the label's width and height at its font size: `final` gets the lines
    // that fit; returns whether everything fitted. Without a font, everything fits.
    bool Wrap(std::string_view value, std::string& final);
    // The layout's settings for the label: its rectangle around the pivot in local units, the
    // overflow rule as the layout's fit, white text (the fill tints it), glyphs rendered at the
    // label's size on the screen.
    engine::TextSettings LayoutSettings() const;
    // Whether the glyphs were placed against an atlas that has since moved them, or the label
    // now shows at another size on the screen (the toolkit asks every frame).
    bool layoutOutOfDate() const;

    engine::Color drawingColor() const override;
    // The font's glyph atlas (null before the first glyph).
    engine::Texture2D* mainTexture() const override;
    // The widget takes the text's printed size.
    void MakePixelPerfect() override;

    void OnEnable() override;
    void OnDisable() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UILabel").Base(engine::kClass<UIWidget>);
        d.Property(
            "text", [](const UILabel& l) { return l.text; }, &UILabel::SetText);
        // By handle, so a template names the font as an asset and a copy keeps it.
        d.Property(
            "font", [](const UILabel& l) { return engine::Handle<engine::Font>(l.font()); },
            [](UILabel& l, engine::Handle<engine::Font> f) { l.SetFont(f.Get()); });
        d.Property("fontSize", &UILabel::fontSize, &UILabel::SetFontSize);
        d.Property("fontStyle", &UILabel::fontStyle, &UILabel::SetFontStyle);
        d.Property("alignment", &UILabel::alignment, &UILabel::SetAlignment);
        d.Property("overflowMethod", &UILabel::overflowMethod, &UILabel::SetOverflowMethod);
        d.Property("spacingX", &UILabel::spacingX, &UILabel::SetSpacingX);
        d.Property("spacingY", &UILabel::spacingY, &UILabel::SetSpacingY);
        d.Property("maxLineCount", &UILabel::maxLineCount, &UILabel::SetMaxLineCount);
        d.Property("multiLine", &UILabel::multiLine, &UILabel::SetMultiLine, engine::kScriptOnly);
        d.Property("supportEncoding", &UILabel::supportEncoding, &UILabel::SetSupportEncoding);
        d.Property("effectStyle", &UILabel::effectStyle, &UILabel::SetEffectStyle);
        d.Property("effectColor", &UILabel::effectColor, &UILabel::SetEffectColor);
        d.Property("effectDistance", &UILabel::effectDistance, &UILabel::SetEffectDistance);
        d.Property("isGrey", &UILabel::isGrey, &UILabel::SetIsGrey);
    }

  protected:
    void OnFill(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
                std::vector<engine::Color>& cols) override;

  private:
    friend class ToolkitWorld;
    void Changed();
    bool NeedsLayout() const;
    // Lays the text out by the overflow rule (and resizes the widget for the resizing ones).
    void ProcessText();
    // The text up to the layout's character limit (warned about once per text).
    std::string_view ShownText();
    // Screen pixels per local unit of the label, as its view shows it.
    float PixelScale() const;

    engine::Handle<engine::Font> font_;
    int fontSize_ = 16;
    engine::FontStyle fontStyle_ = engine::FontStyle::Normal;
    Alignment alignment_ = Alignment::Automatic;
    Overflow overflow_ = Overflow::ShrinkContent;
    int spacingX_ = 0;
    int spacingY_ = 0;
    int maxLineCount_ = 0;
    bool encoding_ = true;
    Effect effect_ = Effect::None;
    engine::Color effectColor_{0, 0, 0, 1};
    engine::Vector2 effectDistance_{1, 1};
    bool grey_ = false;

    // The last layout and what it was made from.
    bool processed_ = false;
    std::string processedFrom_;
    engine::Vector2 processedSize_;
    Pivot processedPivot_ = Pivot::Center;
    engine::TextLayout layout_;
    engine::Vector2 printedSize_;
    int finalFontSize_ = 16;
    bool processedTextReady_ = false;
    std::string processedText_;
    const engine::Font* builtFont_ = nullptr;
    std::uint64_t builtGeneration_ = 0;
    float builtScale_ = 1;
    mutable std::uint64_t scaleCheckedAt_ = 0;
    bool longTextWarned_ = false;
};

}  // namespace toolkit
