/*
 * Gathers the panels of one world and turns their draw calls into a single ordered stream for the
 * engine. The first panel registers a draw source and removing the last one takes it away. When
 * the engine draws, Draw forces UpdatePanels, which hands waiting widgets to their panels, sorts
 * the panels, refreshes labels, updates each panel and numbers the render queues; the calls are
 * then sorted by those numbers and passed on.
 */
#include "toolkit/toolkit_world.h"

#include <algorithm>

#include "engine/object_lifecycle.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "toolkit/box_collider.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_widget.h"

namespace toolkit {

ToolkitWorld::~ToolkitWorld() {
    // The draw callback holds a bare this pointer, so it must be unregistered before the object
    // goes away.
    if (runtime_ && source_) runtime_->Drawing().Remove(source_);
}

ToolkitWorld& ToolkitWorld::Of(const engine::Component& c) {
    return c.Owner().Lifecycle().Service<ToolkitWorld>();
}

ToolkitWorld* ToolkitWorld::Current() {
    engine::Runtime* rt = engine::Runtime::Current();
    return rt ? &rt->Lifecycle().Service<ToolkitWorld>() : nullptr;
}

void ToolkitWorld::AddPanel(UIPanel* p) {
    if (std::find(panels.begin(), panels.end(), p) == panels.end()) panels.push_back(p);
    // Without a running runtime source_ stays 0, and the next AddPanel tries again.
    if (!source_) {
        runtime_ = engine::Runtime::Current();
        if (runtime_)
            source_ = runtime_->Drawing().Add(
                engine::DrawSources::kToolkit,
                [this](engine::DrawList& out, const engine::DrawTarget&) { Draw(out); });
    }
}

void ToolkitWorld::RemovePanel(UIPanel* p) {
    std::erase(panels, p);
    if (panels.empty() && runtime_ && source_) {
        runtime_->Drawing().Remove(source_);
        source_ = 0;
    }
}

void ToolkitWorld::AddOrphan(UIWidget* w) {
    if (!w->orphan_) {
        w->orphan_ = true;
        orphans.push_back(w);
    }
}

void ToolkitWorld::RemoveOrphan(UIWidget* w) {
    if (!w->orphan_) return;
    w->orphan_ = false;
    std::erase(orphans, w);
}

void ToolkitWorld::UpdatePanels(bool force) {
    std::int64_t frame = engine::Time::FrameCount();
    if (!force && frame == updatedFrame_) return;
    updatedFrame_ = frame;
    if (!orphans.empty()) {
        // RemoveOrphan erases from orphans, so the loop walks a copy. Widgets that still find no
        // panel stay listed for the next update.
        const auto waiting = orphans;
        for (UIWidget* w : waiting) {
            if (UIPanel* p = UIPanel::Find(w->GetTransform())) {
                RemoveOrphan(w);
                p->AddWidget(w);
            }
        }
    }
    std::stable_sort(panels.begin(), panels.end(), [](const UIPanel* a, const UIPanel* b) {
        // Lower depth comes first; at equal depth the smaller enableOrder_ does.
        if (a->depth() != b->depth()) return a->depth() < b->depth();
        return a->enableOrder_ < b->enableOrder_;
    });
    RefreshLabels();
    // A copy: updating may enable or disable panels.
    const auto list = panels;
    for (UIPanel* p : list) p->UpdateSelf();
    // A label filled late may have grown a font's atlas under the labels filled before it:
    // those fill again, so the frame never draws stale glyph coordinates.
    for (int pass = 0; pass < 3 && RefreshLabels(); ++pass)
        for (UIPanel* p : panels) p->UpdateSelf();
    // Numbers continue from panel to panel. An automatic panel with two calls takes 3000 and 3001;
    // one starting at 3500 with a single call takes 3500, and the next automatic panel begins at
    // 3501.
    int queue = 3000;
    for (UIPanel* p : panels) {
        switch (p->renderQueue) {
            case UIPanel::RenderQueue::Automatic:
                // For automatic panels this field is a result, overwritten on each update.
                p->startingRenderQueue = queue;
                for (auto& dc : p->drawCalls_) dc->renderQueue = queue++;
                break;
            case UIPanel::RenderQueue::StartAt:
                queue = p->startingRenderQueue;
                for (auto& dc : p->drawCalls_) dc->renderQueue = queue++;
                break;
            case UIPanel::RenderQueue::Explicit:
                for (auto& dc : p->drawCalls_) dc->renderQueue = p->startingRenderQueue;
                // An explicit panel can only push the counter up: 3600 makes the next automatic
                // panel start at 3601, while 2900 leaves it alone.
                queue = std::max(queue, p->startingRenderQueue + 1);
                break;
        }
    }
}

bool ToolkitWorld::RefreshLabels() {
    bool any = false;
    for (UILabel* l : labels) {
        if (!l->layoutOutOfDate()) continue;
        l->Changed();
        any = true;
    }
    return any;
}

void ToolkitWorld::Draw(engine::DrawList& out) {
    // Forced, so changes made after an earlier update in the same frame are still drawn.
    UpdatePanels(true);
    std::vector<const UIDrawCall*> calls;
    for (UIPanel* p : panels)
        for (const auto& dc : p->drawCalls_) calls.push_back(dc.get());
    // Stability matters: calls sharing one queue number, as in an explicit panel, keep their panel
    // order.
    std::stable_sort(calls.begin(), calls.end(), [](const UIDrawCall* a, const UIDrawCall* b) {
        return a->renderQueue < b->renderQueue;
    });
    for (const UIDrawCall* dc : calls) out.Add(dc->call);
}

}  // namespace toolkit
