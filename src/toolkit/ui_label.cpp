/*
 * Turns a label's text and style into glyph quads for its panel to draw. Setters that affect the
 * layout go through Changed, which drops the cached layout; those for the effect and the grey look
 * only ask for a refill. OnFill and printedSize run ProcessText when NeedsLayout finds the cache
 * stale, and OnFill then emits the cached quads, shifted and tinted. layoutOutOfDate answers
 * separately whether the font, its atlas or the scale on the screen has moved on since that
 * layout.
 */
#include "toolkit/ui_label.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/scene_object.h"
#include "engine/ui/ui_math.h"
#include "toolkit/toolkit_world.h"
#include "toolkit/ui_view.h"

namespace toolkit {

// MarkAsChanged alone would refill from the cached quads; clearing processed_ makes the next fill
// lay the text out first.
void UILabel::Changed() {
    processed_ = false;
    MarkAsChanged();
}

void UILabel::SetText(std::string value) {
    if (value == text) return;
    text = std::move(value);
    longTextWarned_ = false;
    Changed();
}

void UILabel::SetFont(engine::Font* f) {
    font_ = engine::Handle<engine::Font>(f);
    Changed();
}

void UILabel::SetFontSize(int size) {
    // Clamped before the comparison, so asking for 300 on a label already at 256 changes nothing.
    size = std::clamp(size, 1, 256);
    if (size == fontSize_) return;
    fontSize_ = size;
    Changed();
}

void UILabel::SetFontStyle(engine::FontStyle s) {
    if (s == fontStyle_) return;
    fontStyle_ = s;
    Changed();
}

void UILabel::SetAlignment(Alignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    Changed();
}

void UILabel::SetOverflowMethod(Overflow o) {
    if (o == overflow_) return;
    overflow_ = o;
    Changed();
}

void UILabel::SetSpacingX(int s) {
    if (s == spacingX_) return;
    spacingX_ = s;
    Changed();
}

void UILabel::SetSpacingY(int s) {
    if (s == spacingY_) return;
    spacingY_ = s;
    Changed();
}

void UILabel::SetMaxLineCount(int n) {
    n = std::max(0, n);
    if (n == maxLineCount_) return;
    maxLineCount_ = n;
    Changed();
}

void UILabel::SetSupportEncoding(bool on) {
    if (on == encoding_) return;
    encoding_ = on;
    Changed();
}

void UILabel::SetEffectStyle(Effect e) {
    if (e == effect_) return;
    effect_ = e;
    MarkAsChanged();
}

void UILabel::SetEffectColor(engine::Color c) {
    if (c == effectColor_) return;
    effectColor_ = c;
    MarkAsChanged();
}

void UILabel::SetEffectDistance(engine::Vector2 d) {
    if (d == effectDistance_) return;
    effectDistance_ = d;
    MarkAsChanged();
}

void UILabel::SetIsGrey(bool g) {
    if (g == grey_) return;
    grey_ = g;
    MarkAsChanged();
}

engine::Color UILabel::drawingColor() const {
    engine::Color c = UIWidget::drawingColor();
    if (grey_) {
        // The usual luma weights: pure red becomes a grey of 0.299. Alpha is kept.
        float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
        c = {l, l, l, c.a};
    }
    return c;
}

engine::Texture2D* UILabel::mainTexture() const {
    if (engine::Material* m = material(); m && m->mainTexture()) return m->mainTexture();
    engine::Font* f = activeFont();
    return f ? f->AtlasTexture() : nullptr;
}

engine::Font* UILabel::activeFont() const {
    if (engine::Font* f = font_.Get()) return f;
    engine::App* app = engine::App::Current();
    return app ? app->BuiltInFont() : nullptr;
}

void UILabel::OnEnable() {
    UIWidget::OnEnable();
    auto& labels = ToolkitWorld::Of(*this).labels;
    if (std::find(labels.begin(), labels.end(), this) == labels.end()) labels.push_back(this);
}

void UILabel::OnDisable() {
    std::erase(ToolkitWorld::Of(*this).labels, this);
    UIWidget::OnDisable();
}

float UILabel::PixelScale() const {
    const UIView view = UIView::ForLayer(Owner().Layer());
    const engine::Affine m = engine::Affine::LocalToWorld(GetTransform());
    // Maps the local origin and the point one unit along x to the screen; their distance is the
    // scale. Taking the length makes it independent of rotation: an offset of (0, 2) pixels still
    // gives 2.
    const engine::Vector3 a = view.WorldToScreen(m.MultiplyPoint({0, 0, 0}));
    const engine::Vector3 b = view.WorldToScreen(m.MultiplyPoint({1, 0, 0}));
    const float s = engine::Vector2(b.x - a.x, b.y - a.y).Magnitude();
    // A label scaled to nothing or projected to a non-finite point falls back to 1, so the layout
    // is not handed a zero or NaN scale.
    return s > 1e-4f && std::isfinite(s) ? s : 1;
}

engine::TextSettings UILabel::LayoutSettings() const {
    engine::TextSettings s;
    s.font = activeFont();
    s.fontSize = static_cast<float>(fontSize_);
    s.fontStyle = fontStyle_;
    s.spacingX = static_cast<float>(spacingX_);
    s.spacingY = static_cast<float>(spacingY_);
    s.encoding = encoding_;
    s.maxLines = maxLineCount_;
    const engine::Vector2 po = pivotOffset();
    const engine::Vector2 size = localSize();
    // Puts the pivot at the local origin: a 200 × 50 label with a pivot offset of (0.5, 0.5) gets
    // the rectangle from (-100, -25) to (100, 25).
    s.rect = engine::Rect(-po.x * size.x, -po.y * size.y, size.x, size.y);
    // Left, centre or right from the alignment (or the pivot); top, middle or bottom from the
    // pivot.
    int col = alignment_ == Alignment::Center ? 1 : alignment_ == Alignment::Right ? 2 : 0;
    if (alignment_ == Alignment::Automatic) col = po.x < 0.25f ? 0 : po.x > 0.75f ? 2 : 1;
    const int row = po.y > 0.75f ? 0 : po.y < 0.25f ? 2 : 1;
    // Relies on TextAnchor counting row by row from the top, three columns to a row: middle right
    // is 1 * 3 + 2 = 5.
    s.alignment = static_cast<engine::TextAnchor>(row * 3 + col);
    // ClampContent sets nothing and so depends on the default fit and overflow modes of
    // TextSettings.
    switch (overflow_) {
        case Overflow::ShrinkContent:
            s.fit = engine::TextFit::Shrink;
            s.minFontSize = 1;
            break;
        case Overflow::ClampContent:
            break;
        case Overflow::ResizeFreely:
            s.fit = engine::TextFit::ResizeFreely;
            s.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
            s.verticalOverflow = engine::VerticalWrapMode::Overflow;
            break;
        case Overflow::ResizeHeight:
            s.fit = engine::TextFit::ResizeHeight;
            s.verticalOverflow = engine::VerticalWrapMode::Overflow;
            break;
    }
    s.color = engine::Color::White();
    s.scaleFactor = PixelScale();
    return s;
}

// The view returned points into `text`, so it must not be kept across a change of the text.
std::string_view UILabel::ShownText() {
    std::string_view shown = text;
    // Bytes are at least as many as code points, so only a long text needs the count.
    if (shown.size() <= engine::TextLayout::kMaxCharacters) return shown;
    const std::size_t cut =
        engine::TextGenerator::PrefixBytes(shown, engine::TextLayout::kMaxCharacters);
    // Long in bytes but not in characters, as text in multi-byte characters can be: it is shown
    // whole.
    if (cut >= shown.size()) return shown;
    if (!longTextWarned_) {
        longTextWarned_ = true;
        std::string path = Owner().Name();
        // Builds the path from the label up to the root, so the warning reads like
        // "root/dialog/title".
        for (const engine::SceneObject* o = Owner().Parent(); o; o = o->Parent())
            path = o->Name() + "/" + path;
        engine::Log::Warning("UILabel '" + path + "': its text of " + std::to_string(text.size()) +
                             " bytes is shown only up to its first " +
                             std::to_string(engine::TextLayout::kMaxCharacters) + " characters");
    }
    return shown.substr(0, cut);
}

bool UILabel::NeedsLayout() const {
    // Text, size and pivot are compared by value besides the flag, because they can change without
    // Changed: `text` is public, and size and pivot belong to the widget base.
    return !processed_ || processedFrom_ != text || !(processedSize_ == localSize()) ||
           processedPivot_ != pivot_;
}

// Replaces the cached layout and records what it was made from. Without a font the label still
// counts as processed, with no quads and a printed size of zero; once a font turns up,
// layoutOutOfDate sees that it differs from builtFont_.
void UILabel::ProcessText() {
    processed_ = true;
    processedFrom_ = text;
    processedTextReady_ = false;
    finalFontSize_ = fontSize_;
    printedSize_ = {};
    layout_ = {};
    engine::TextSettings s = LayoutSettings();
    builtFont_ = s.font;
    builtScale_ = s.scaleFactor;
    scaleCheckedAt_ = GetTransform().ChangeCount();
    builtGeneration_ = s.font ? s.font->AtlasGeneration() : 0;
    if (s.font) {
        const std::string_view shown = ShownText();
        layout_ = engine::TextGenerator::Layout(shown, s);
        finalFontSize_ = std::max(1, static_cast<int>(std::lround(layout_.fontSize)));
        printedSize_ = layout_.printedSize;
        if (overflow_ == Overflow::ResizeFreely || overflow_ == Overflow::ResizeHeight) {
            // Rounded up so the text keeps its full extent: a printed width of 100.2 gives 101, or
            // minWidth() if that is larger. The fields are written directly, so a caller outside a
            // fill has to mark the widget itself, as printedSize does.
            if (overflow_ == Overflow::ResizeFreely)
                width_ = std::max(minWidth(), static_cast<int>(std::ceil(printedSize_.x)));
            height_ = std::max(minHeight(), static_cast<int>(std::ceil(printedSize_.y)));
            if (autoResizeBoxCollider()) ResizeCollider();
            // Laid out again in the new rectangle, so the alignment works in the size the
            // widget now has.
            s = LayoutSettings();
            // The rectangle was just made to fit the text, so this pass only places the glyphs in
            // it. printedSize_ keeps the result of the first pass.
            s.fit = engine::TextFit::None;
            layout_ = engine::TextGenerator::Layout(shown, s);
        }
        // Read again because laying out may add glyphs and move the atlas on; with the earlier
        // number, layoutOutOfDate would call this fresh layout stale.
        builtGeneration_ = s.font->AtlasGeneration();
        // Only the quads are drawn; the per-character records would only hold memory.
        layout_.characters = {};
        layout_.lines = {};
    }
    // Taken after the resize above; otherwise NeedsLayout would take the label's own new size for
    // a change and lay out again on each call.
    processedSize_ = localSize();
    processedPivot_ = pivot_;
}

bool UILabel::layoutOutOfDate() const {
    // Nothing to compare yet: the next fill lays the text out anyway.
    if (!processed_) return false;
    const engine::Font* f = activeFont();
    if (f != builtFont_ || (f && f->AtlasGeneration() != builtGeneration_)) return true;
    // The change count spares a label whose transform has not changed the projection to the
    // screen.
    if (!f || scaleCheckedAt_ == GetTransform().ChangeCount()) return false;
    // A moved label keeps its glyphs unless it now shows at another size on the screen.
    scaleCheckedAt_ = GetTransform().ChangeCount();
    // Compared with the scale of the layout, not of the last check, so a slow zoom adds up until
    // it passes one percent: built at 2 pixels per unit, the glyphs stay until the scale differs
    // by more than 0.02.
    return std::abs(PixelScale() - builtScale_) > builtScale_ * 0.01f;
}

engine::Vector2 UILabel::printedSize() {
    if (NeedsLayout()) {
        engine::Vector2 before = localSize();
        ProcessText();
        // The layout resized the widget outside a fill, so its geometry has to be filled again.
        if (!(localSize() == before)) MarkAsChanged();
    }
    return printedSize_;
}

const std::string& UILabel::processedText() {
    // Called for its effect: it brings the layout up to date, which sets finalFontSize_ and clears
    // processedTextReady_ if the text must be wrapped anew.
    printedSize();
    if (!processedTextReady_) {
        processedTextReady_ = true;
        const std::string_view shown = ShownText();
        engine::TextSettings s = LayoutSettings();
        if (!s.font || overflow_ == Overflow::ResizeFreely || overflow_ == Overflow::ResizeHeight) {
            processedText_ = std::string(shown);
        } else {
            s.fit = engine::TextFit::None;
            // Uses the size the layout settled on: a label of size 16 shrunk to 12 is wrapped at
            // 12.
            s.fontSize = static_cast<float>(finalFontSize_);
            engine::TextGenerator::Wrap(shown, s, &processedText_);
        }
    }
    return processedText_;
}

int UILabel::finalFontSize() {
    printedSize();
    return finalFontSize_;
}

bool UILabel::Wrap(std::string_view value, std::string& final) {
    engine::TextSettings s = LayoutSettings();
    if (!s.font) {
        final = std::string(value);
        return true;
    }
    // Overrides the label's overflow method, so even a ResizeFreely label is measured against its
    // present rectangle at its full font size.
    s.fit = engine::TextFit::None;
    s.horizontalOverflow = engine::HorizontalWrapMode::Wrap;
    s.verticalOverflow = engine::VerticalWrapMode::Truncate;
    return engine::TextGenerator::Wrap(value, s, &final);
}

void UILabel::MakePixelPerfect() {
    engine::Vector2 size = printedSize();
    // In these modes printedSize() has already given the widget its size.
    if (overflow_ == Overflow::ResizeFreely || overflow_ == Overflow::ResizeHeight) return;
    SetDimensions(static_cast<int>(std::ceil(size.x)), static_cast<int>(std::ceil(size.y)));
}

void UILabel::OnFill(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
                     std::vector<engine::Color>& cols) {
    if (NeedsLayout()) ProcessText();
    if (layout_.quads.empty()) return;
    const engine::Color tint = drawingColor();
    auto grey = [](engine::Color c) {
        const float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
        return engine::Color(l, l, l, c.a);
    };
    // The toolkit's quads run bottom-left, top-left, top-right, bottom-right.
    auto emit = [&](engine::Vector2 shift, const engine::Color* effect) {
        for (const engine::TextQuad& q : layout_.quads) {
            // An effect copy takes only the alpha of the glyph's colour, so the shadow of a word
            // tagged red stays in the effect colour.
            engine::Color c =
                effect ? engine::Color(effect->r, effect->g, effect->b, effect->a * q.color.a)
                       : engine::Color(q.color.r * tint.r, q.color.g * tint.g, q.color.b * tint.b,
                                       q.color.a * tint.a);
            // The tint is already grey, but a colour tag can still colour the product, so the
            // product is greyed too.
            if (grey_ && !effect) c = grey(c);
            const float x0 = q.rect.XMin() + shift.x, x1 = q.rect.XMax() + shift.x;
            const float y0 = q.rect.YMin() + shift.y, y1 = q.rect.YMax() + shift.y;
            verts.insert(verts.end(), {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}});
            uvs.insert(uvs.end(), {{q.uv.XMin(), q.uv.YMin()},
                                   {q.uv.XMin(), q.uv.YMax()},
                                   {q.uv.XMax(), q.uv.YMax()},
                                   {q.uv.XMax(), q.uv.YMin()}});
            cols.insert(cols.end(), {c, c, c, c});
        }
    };
    // The effect copies go in before the text, because later quads are drawn over earlier ones.
    if (effect_ != Effect::None) {
        engine::Color ec = effectColor_;
        // The effect colour bypasses the tint, so the widget's final alpha is applied here for the
        // copies to fade along with the text.
        ec.a *= finalAlpha();
        if (grey_) ec = grey(ec);
        const float dx = effectDistance_.x, dy = effectDistance_.y;
        // y points up, so a distance of (1, 1) shifts the shadow by (1, -1). Outline adds the
        // other three diagonals and Outline8 also the four sides, which makes 9 quads, or 36
        // vertices, per glyph with the text itself.
        emit({dx, -dy}, &ec);
        if (effect_ == Effect::Outline || effect_ == Effect::Outline8) {
            emit({-dx, dy}, &ec);
            emit({dx, dy}, &ec);
            emit({-dx, -dy}, &ec);
        }
        if (effect_ == Effect::Outline8) {
            emit({-dx, 0}, &ec);
            emit({dx, 0}, &ec);
            emit({0, dy}, &ec);
            emit({0, -dy}, &ec);
        }
    }
    emit({0, 0}, nullptr);
}

}  // namespace toolkit
