/*
 * Draws the live object tree and lets a user fold nodes and toggle objects. A routine begun in
 * Start refills m_Roots once a second, while OnGUI walks down from those roots through DrawNode,
 * which calls itself for the children of expanded nodes. Roots and expanded nodes are kept as
 * handles, because objects can be destroyed between a refresh and the next drawing pass.
 */
#include "ui/inspector/hierarchy.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/gui.h"
#include "engine/rect.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/transform.h"

namespace shell {

namespace {
const engine::Color kGrey{0.5f, 0.5f, 0.5f, 1};
}  // namespace

void Hierarchy::Start() {
    m_EventSystem = engine::Handle<engine::EventSystem>(engine::EventSystem::current());
    m_Style = engine::GuiStyle::Label();
    m_Style.normalTextColor = engine::Color::White();
    m_Style.fontSize = 30;
    StartRoutine(RefreshEverySecond());
}

engine::Routine Hierarchy::RefreshEverySecond() {
    for (;;) {
        RefreshRoots();
        co_await engine::Seconds{kRefreshSeconds};
    }
}

void Hierarchy::RefreshRoots() {
    // Cleared before the runtime check, so without a runtime the list ends up empty instead of
    // keeping old roots.
    m_Roots.clear();
    engine::Runtime* runtime = engine::Runtime::Current();
    if (!runtime) return;
    engine::SceneManager& scenes = runtime->Scenes();
    std::vector<engine::SceneObject*> roots;
    auto collect = [&roots](const engine::Scene& scene) {
        for (engine::SceneObject* o : scene.RootObjects())
            if (o->IsAlive() && o->ActiveInHierarchy()) roots.push_back(o);
    };
    for (std::size_t i = 0; i < scenes.SceneCount(); ++i)
        if (engine::Scene* s = scenes.GetSceneAt(i)) collect(*s);
    collect(scenes.PersistentScene());
    // Sibling indices can repeat from scene to scene; the stable sort keeps equal ones in the
    // order collected.
    std::stable_sort(
        roots.begin(), roots.end(), [](const engine::SceneObject* a, const engine::SceneObject* b) {
            return a->GetTransform().GetSiblingIndex() < b->GetTransform().GetSiblingIndex();
        });
    for (engine::SceneObject* o : roots) m_Roots.emplace_back(o);
}

bool Hierarchy::IsExpanded(const engine::SceneObject* go) const {
    return std::any_of(m_Expends.begin(), m_Expends.end(),
                       [go](const auto& h) { return h.Get() == go; });
}

void Hierarchy::OnGUI() {
    // Handles of destroyed objects resolve to null and would otherwise pile up here.
    std::erase_if(m_Expends, [](const auto& h) { return !h.Get(); });
    float width = 1920, height = 1080;
    if (engine::App* app = engine::App::Current()) {
        width = static_cast<float>(app->Screen().Width());
        height = static_cast<float>(app->Screen().Height());
    }
    // Read before the button can flip m_Show, so a pass draws the panel wholly or not at all; a
    // click takes effect on the next one.
    const bool shown = m_Show;
    if (shown) {
        engine::Gui::SetColor({0, 0, 0, 0.5f});
        engine::Gui::DrawRect({kLeft, 0, width - kLeft, height});
        engine::Gui::SetColor(engine::Color::White());
    }
    if (engine::Gui::Button({kLeft, 0, 300, 30}, m_Show ? "Hide Hierarchy" : "Show Hierarchy")) {
        const bool old = m_Show;
        m_Show = !m_Show;
        // The old value is the one to pass: opening (old is false) disables the event system,
        // closing enables it.
        if (engine::EventSystem* es = m_EventSystem.Get()) es->SetEnabled(old);
    }
    if (!shown) return;
    engine::Gui::BeginArea({kLeft, 20, width - kLeft, height - 20});
    m_ScrollPosition = engine::Gui::BeginScrollView(m_ScrollPosition);
    // A copy, since toggling an object while drawing may lead to RefreshRoots, which clears
    // m_Roots.
    const auto roots = m_Roots;
    for (const auto& h : roots)
        if (engine::SceneObject* go = h.Get()) DrawNode(*go, 0);
    engine::Gui::EndScrollView();
    engine::Gui::EndArea();
}

void Hierarchy::DrawNode(engine::SceneObject& go, int depth) {
    // SetActive below may end in the object's destruction; this handle tells before go is touched
    // again.
    engine::Handle<engine::SceneObject> self(&go);
    engine::Gui::Space(10);
    engine::Gui::BeginHorizontal();
    engine::Gui::Space(static_cast<float>(depth) * 20);
    const bool hasChildren = go.GetTransform().ChildCount() > 0;
    // Taken before the button, so a fold or unfold shows from the next pass.
    const bool expanded = IsExpanded(&go);
    if (hasChildren) {
        if (engine::Gui::ButtonLayout(expanded ? "-" : "+")) {
            if (expanded)
                std::erase_if(m_Expends, [&go](const auto& h) { return h.Get() == &go; });
            else
                m_Expends.emplace_back(&go);
        }
    } else {
        engine::Gui::Space(64);
    }
    engine::GuiStyle style = m_Style;
    style.normalTextColor = go.ActiveInHierarchy() ? engine::Color::White() : kGrey;
    engine::Gui::LabelLayout(go.Name(), style);
    if (engine::Gui::ButtonLayout(go.ActiveSelf() ? "√" : "×")) go.SetActive(!go.ActiveSelf());
    engine::Gui::FlexibleSpace();
    engine::Gui::EndHorizontal();
    if (!expanded || !self.Get()) return;
    // Gathered as handles before drawing, because toggling one child may destroy or reorder its
    // siblings.
    std::vector<engine::Handle<engine::SceneObject>> children;
    for (engine::Transform* c : go.GetTransform().Children())
        if (c->IsAlive()) children.emplace_back(&c->Owner());
    for (const auto& c : children)
        if (engine::SceneObject* child = c.Get()) DrawNode(*child, depth + 1);
}

}  // namespace shell
