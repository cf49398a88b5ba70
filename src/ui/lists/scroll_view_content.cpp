/*
 * Stacks items of differing height below each other and keeps the content widget's height in step
 * with the stack.
 */
#include "ui/lists/scroll_view_content.h"

#include "engine/transform.h"

namespace shell {

void ScrollViewContent::Awake() {
    container = engine::Handle<toolkit::UIWidget>(GetComponent<toolkit::UIWidget>());
    // A height the widget already has counts as used, so the first item goes below it.
    if (toolkit::UIWidget* c = container.Get()) stacked_ = c->height();
}

void ScrollViewContent::AddNewLine(engine::SceneObject* item) {
    if (!item) return;
    toolkit::UIWidget* c = container.Get();
    item->GetTransform().SetParent(&GetTransform(), false);
    item->GetTransform().SetLocalPosition({0, -static_cast<float>(stacked_), 0});
    items.emplace_back(item);
    // From an empty stack, heights 40 and 60 give y 0 and −40 and a sum of 100. An item without a
    // widget adds nothing.
    if (const auto* w = item->GetComponent<toolkit::UIWidget>()) stacked_ += w->height();
    if (c) c->SetHeight(stacked_);
}

void ScrollViewContent::ClearAndReset() {
    for (const auto& h : items)
        if (engine::SceneObject* item = h.Get()) engine::Object::Destroy(item);
    items.clear();
    stacked_ = 0;
    if (toolkit::UIWidget* c = container.Get()) c->SetHeight(0);
}

}  // namespace shell
