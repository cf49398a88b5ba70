#include "render/show_fps.h"

#include <string>

#include "engine/gui.h"
#include "engine/rect.h"
#include "render/fps_calculator.h"

namespace shell {

void ShowFPS::Start() {
    m_Style.normalTextColor = engine::Color::Green();
    m_Style.fontSize = 40;
}

void ShowFPS::OnGUI() {
    // The recorder keeps the colour a label was drawn in; the previous colour is put back so
    // other overlays keep theirs.
    const engine::Color previous = engine::Gui::GetColor();
    engine::Gui::SetColor(m_Style.normalTextColor);
    engine::Gui::Label(engine::Rect(10, 120, 1000, 40),
                       "平均帧率:" + std::to_string(FPSCalculator::Instance().MediumFps()),
                       m_Style);
    engine::Gui::SetColor(previous);
}

}  // namespace shell
