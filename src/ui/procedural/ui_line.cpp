/*
 * Draws an underline by cloning a text object under itself and filling the clone with underscores.
 * All of it happens once, in Start, so later changes to the source text, y or bold leave the line
 * as it was.
 */
#include "ui/procedural/ui_line.h"

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/text.h"

namespace shell {

void UILine::Start() {
    engine::Transform* child = GetTransform().Find(textName);
    engine::Text* source = child ? child->Owner().GetComponent<engine::Text>() : nullptr;
    if (!source) {
        engine::Log::Warning("UILine '" + Owner().Name() + "': no text named '" + textName +
                             "' to underline");
        return;
    }
    engine::SceneObject* line = engine::Object::Instantiate(source->Owner());
    if (!line) return;
    line->SetName("Underline");
    line->GetTransform().SetParent(&source->GetTransform(), false);
    if (auto* rt = dynamic_cast<engine::RectTransform*>(&line->GetTransform())) {
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({0, 0});
        rt->SetAnchoredPosition({0, 0});
    }
    // With the marker, a font size of 20 places the line at 18.
    const float at = y == kDeriveY ? static_cast<float>(source->fontSize() * 9 / 10) : y;
    line->GetTransform().SetLocalPosition({0, at, 0});
    line->GetTransform().SetLocalScale(bold ? engine::Vector3{1, 2, 1} : engine::Vector3{1, 1, 1});
    auto* underline = line->GetComponent<engine::Text>();
    if (!underline) return;
    // The clone still holds the source's words, so it is cut to one "_" before its width is
    // measured.
    underline->SetText("_");
    const float one = underline->preferredWidth();
    // Without a measurable "_" (no font) the line stays a single one.
    if (one <= 0) return;
    // A source 96 wide and a "_" 10 wide give 9.6, rounded to 10 underscores; below 2 the single
    // one already set stays.
    const int n = static_cast<int>(std::nearbyint(source->preferredWidth() / one));
    if (n >= 2) underline->SetText(std::string(static_cast<std::size_t>(n), '_'));
}

}  // namespace shell
