/*
 * Matches the type to a list index, so btnList must follow the order of BtnType: BTN_TYPE_GREEN
 * shows entry 2.
 */
#include "ui/widgets/btn_template.h"

namespace shell {

void BtnTemplate::SetType(BtnType type) {
    for (std::size_t i = 0; i < btnList.size(); ++i) {
        toolkit::UIButton* button = btnList[i].Get();
        // Choosing an empty slot hides the others and leaves showBtn unchanged.
        if (!button) continue;
        const bool shown = static_cast<int>(i) == static_cast<int>(type);
        button->Owner().SetActive(shown);
        if (shown) showBtn = btnList[i];
    }
}

}  // namespace shell
