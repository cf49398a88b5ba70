#include "toolkit/ui_label.h"

#include <algorithm>
#include <cmath>

#include "engine/asset.h"

namespace toolkit {

void UILabel::Changed() {
    processed_ = false;
    MarkAsChanged();
}

void UILabel::SetText(std::string value) {
    if (value == text) return;
    text = std::move(value);
    Changed();
}

void UILabel::SetFont(engine::Asset* f) {
    font_ = engine::Handle<engine::Asset>(f);
    Changed();
}

void UILabel::SetFontSize(int size) {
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
        float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
        c = {l, l, l, c.a};
    }
    return c;
}

engine::UITextSettings UILabel::LayoutSettings(int size) const {
    engine::UITextSettings s;
    s.font = font_.Get();
    s.fontSize = size;
    s.fontStyle = fontStyle_;
    s.characterSpacing = static_cast<float>(spacingX_);
    s.extraLineSpacing = static_cast<float>(spacingY_);
    s.markup = encoding_ ? engine::TextMarkup::BBCode : engine::TextMarkup::None;
    s.extents = localSize();
    s.pivot = pivotOffset();
    s.color = drawingColor();
    s.maxLineCount = maxLineCount_;
    // Left, centre or right from the alignment (or the pivot); top, middle or bottom from the
    // pivot.
    engine::Vector2 po = pivotOffset();
    int col = alignment_ == Alignment::Center ? 1 : alignment_ == Alignment::Right ? 2 : 0;
    if (alignment_ == Alignment::Automatic) col = po.x < 0.25f ? 0 : po.x > 0.75f ? 2 : 1;
    int row = po.y > 0.75f ? 0 : po.y < 0.25f ? 2 : 1;
    s.alignment = static_cast<engine::TextAnchor>(row * 3 + col);
    s.justify = alignment_ == Alignment::Justified;
    return s;
}

void UILabel::ProcessText() {
    processed_ = true;
    processedFrom_ = text;
    finalFontSize_ = fontSize_;
    processedText_ = text;
    printedSize_ = {};
    engine::UITextLayout* layout = engine::UITextLayout::Current();
    if (!layout) return;
    engine::UITextSettings s = LayoutSettings(fontSize_);
    switch (overflow_) {
        case Overflow::ResizeFreely: {
            s.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
            s.verticalOverflow = engine::VerticalWrapMode::Overflow;
            printedSize_ = layout->Measure(text, s);
            width_ = std::max(minWidth(), static_cast<int>(std::ceil(printedSize_.x)));
            height_ = std::max(minHeight(), static_cast<int>(std::ceil(printedSize_.y)));
            if (autoResizeBoxCollider()) ResizeCollider();
            break;
        }
        case Overflow::ResizeHeight: {
            s.verticalOverflow = engine::VerticalWrapMode::Overflow;
            printedSize_ = layout->Measure(text, s);
            height_ = std::max(minHeight(), static_cast<int>(std::ceil(printedSize_.y)));
            if (autoResizeBoxCollider()) ResizeCollider();
            break;
        }
        case Overflow::ClampContent: {
            layout->Wrap(text, s, processedText_);
            printedSize_ = layout->Measure(processedText_, s);
            break;
        }
        case Overflow::ShrinkContent: {
            // The largest size at which everything fits; sizes only ever fit worse upwards.
            int lo = 1, hi = fontSize_, best = 0;
            std::string wrapped, bestText;
            while (lo <= hi) {
                int mid = lo + (hi - lo) / 2;
                s.fontSize = mid;
                if (layout->Wrap(text, s, wrapped)) {
                    best = mid;
                    bestText = wrapped;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            if (best == 0) {
                best = 1;
                s.fontSize = 1;
                layout->Wrap(text, s, bestText);
            }
            finalFontSize_ = best;
            processedText_ = bestText;
            s.fontSize = best;
            printedSize_ = layout->Measure(processedText_, s);
            break;
        }
    }
}

engine::Vector2 UILabel::printedSize() {
    if (!processed_ || processedFrom_ != text) {
        engine::Vector2 before = localSize();
        ProcessText();
        if (!(localSize() == before)) MarkAsChanged();
    }
    return printedSize_;
}

const std::string& UILabel::processedText() {
    printedSize();
    return processedText_;
}

int UILabel::finalFontSize() {
    printedSize();
    return finalFontSize_;
}

bool UILabel::Wrap(std::string_view value, std::string& final) {
    engine::UITextLayout* layout = engine::UITextLayout::Current();
    if (!layout) {
        final = std::string(value);
        return true;
    }
    return layout->Wrap(value, LayoutSettings(fontSize_), final);
}

void UILabel::MakePixelPerfect() {
    engine::Vector2 size = printedSize();
    if (overflow_ == Overflow::ResizeFreely || overflow_ == Overflow::ResizeHeight) return;
    SetDimensions(static_cast<int>(std::ceil(size.x)), static_cast<int>(std::ceil(size.y)));
}

void UILabel::OnFill(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
                     std::vector<engine::Color>& cols) {
    if (!processed_ || processedFrom_ != text) ProcessText();
    engine::UITextLayout* layout = engine::UITextLayout::Current();
    if (!layout || processedText_.empty()) return;
    engine::UITextSettings s = LayoutSettings(finalFontSize_);
    if (overflow_ == Overflow::ResizeFreely)
        s.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    s.verticalOverflow = engine::VerticalWrapMode::Overflow;
    engine::UITextLayoutResult r;
    layout->Generate(processedText_, s, r);
    // The layout's quads run top-left, top-right, bottom-right, bottom-left; the toolkit's
    // bottom-left, top-left, top-right, bottom-right.
    static constexpr int kOrder[4] = {3, 0, 1, 2};
    auto emit = [&](engine::Vector2 shift, const engine::Color* tint) {
        for (std::size_t q = 0; q + 3 < r.vertices.size(); q += 4) {
            for (int k : kOrder) {
                const engine::UIVertex& v = r.vertices[q + static_cast<std::size_t>(k)];
                verts.push_back({v.position.x + shift.x, v.position.y + shift.y, v.position.z});
                uvs.push_back(v.uv0);
                engine::Color c = v.color;
                if (tint) c = {tint->r, tint->g, tint->b, tint->a * v.color.a};
                cols.push_back(c);
            }
        }
    };
    if (effect_ != Effect::None) {
        engine::Color ec = effectColor_;
        ec.a *= finalAlpha();
        float dx = effectDistance_.x, dy = effectDistance_.y;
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
