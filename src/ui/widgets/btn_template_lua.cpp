/*
 * Gives scripts the style names as an enum table and SetType as a method that takes one of those
 * numbers.
 */
#include "ui/widgets/btn_template_lua.h"

#include "bridge/bridge.h"
#include "bridge/enum_table.h"
#include "ui/widgets/btn_template.h"

namespace shell {

void RegisterBtnTypeLua(bridge::LuaState& lua) {
    bridge::EnumTable<BtnType>(lua, "BtnType")
        .Value("BTN_TYPE_RED", BTN_TYPE_RED)
        .Value("BTN_TYPE_BLUE", BTN_TYPE_BLUE)
        .Value("BTN_TYPE_GREEN", BTN_TYPE_GREEN)
        .Value("BTN_TYPE_SMALL_RED", BTN_TYPE_SMALL_RED)
        .Value("BTN_TYPE_SMALL_BLUE", BTN_TYPE_SMALL_BLUE)
        .Value("BTN_TYPE_SMALL_GREEN", BTN_TYPE_SMALL_GREEN)
        .Value("BTN_TYPE_SMALL_ORANGE", BTN_TYPE_SMALL_ORANGE);
}

void BindBtnTemplateMembers(bridge::Class<BtnTemplate>& c) {
    // The script's integer is cast without a range check; SetType answers a number outside the
    // list by hiding every button.
    c.Method("SetType", [](BtnTemplate& t, int type) { t.SetType(static_cast<BtnType>(type)); });
}

}  // namespace shell

// Instantiates the pointer conversion here, where BtnTemplate is a complete type; the header only
// declares it.
template struct bridge::ErasedConvert<shell::BtnTemplate*>;
