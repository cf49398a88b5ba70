#include "engine/ui/text.h"

#include <algorithm>
#include <memory>

#include "engine/asset.h"
#include "engine/rect_transform.h"
#include "engine/ui/canvas.h"

namespace engine {

namespace {
std::shared_ptr<UITextLayout>& InstalledLayout() {
    // The one layout engine of the process, installed by the wiring at start-up.
    static std::shared_ptr<UITextLayout> layout;
    return layout;
}
}  // namespace

UITextLayout* UITextLayout::Current() {
    return InstalledLayout().get();
}

void UITextLayout::Install(std::shared_ptr<UITextLayout> layout) {
    InstalledLayout() = std::move(layout);
}

void Text::SetText(std::string value) {
    if (value == text_) return;
    text_ = std::move(value);
    SetVerticesDirty();
}

void Text::SetFont(Asset* f) {
    font_ = Handle<Asset>(f);
    SetAllDirty();
}

void Text::SetFontSize(int size) {
    size = std::max(1, size);
    if (size == fontSize_) return;
    fontSize_ = size;
    SetVerticesDirty();
}

UITextSettings Text::GenerationSettings(int size) const {
    UITextSettings s;
    s.font = font_.Get();
    s.fontSize = size;
    s.fontStyle = fontStyle;
    s.lineSpacing = lineSpacing;
    s.markup = supportRichText ? TextMarkup::RichText : TextMarkup::None;
    s.alignment = alignment;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    s.color = color();
    if (RectTransform* rt = rectTransform()) {
        s.extents = rt->GetRect().Size();
        s.pivot = rt->Pivot();
    }
    if (Canvas* c = canvas()) s.scaleFactor = c->scaleFactor();
    return s;
}

int Text::FittedFontSize() const {
    UITextLayout* layout = UITextLayout::Current();
    if (!resizeTextForBestFit || !layout) return fontSize_;
    int lo = std::max(1, std::min(resizeTextMinSize, resizeTextMaxSize));
    int hi = std::max(lo, resizeTextMaxSize);
    // Binary search for the largest size that fits: larger sizes never fit better.
    int best = lo;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        UITextSettings s = GenerationSettings(mid);
        s.horizontalOverflow = HorizontalWrapMode::Wrap;
        s.verticalOverflow = VerticalWrapMode::Truncate;
        std::string wrapped;
        if (layout->Wrap(text_, s, wrapped)) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

float Text::preferredWidth() const {
    UITextLayout* layout = UITextLayout::Current();
    if (!layout) return 0;
    UITextSettings s = GenerationSettings(fontSize_);
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    return layout->Measure(text_, s).x;
}

float Text::preferredHeight() const {
    UITextLayout* layout = UITextLayout::Current();
    if (!layout) return 0;
    UITextSettings s = GenerationSettings(fontSize_);
    s.horizontalOverflow = HorizontalWrapMode::Wrap;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    return layout->Measure(text_, s).y;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    UITextLayout* layout = UITextLayout::Current();
    if (!layout || text_.empty()) return;
    UITextLayoutResult result;
    layout->Generate(text_, GenerationSettings(FittedFontSize()), result);
    for (std::size_t i = 0; i + 3 < result.vertices.size(); i += 4) {
        UIVertex quad[4] = {result.vertices[i], result.vertices[i + 1], result.vertices[i + 2],
                            result.vertices[i + 3]};
        vh.AddUIVertexQuad(quad);
    }
}

}  // namespace engine
