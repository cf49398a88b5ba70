#include "toolkit/ui_button.h"

namespace toolkit {

void UIButton::OnClick() {
    if (!IsActiveAndEnabled()) return;
    EventDelegate::Execute(onClick);
}

bool UIButton::ReceiveMessage(std::string_view method, const std::string& text) {
    if (method == "OnClick") {
        OnClick();
        return true;
    }
    return engine::Behaviour::ReceiveMessage(method, text);
}

}  // namespace toolkit
