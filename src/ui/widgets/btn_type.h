#pragma once
// The button styles a BtnTemplate holds, in the order of its btnList.

namespace shell {

enum BtnType : int {
    BTN_TYPE_RED = 0,
    BTN_TYPE_BLUE = 1,
    BTN_TYPE_GREEN = 2,
    BTN_TYPE_SMALL_RED = 3,
    BTN_TYPE_SMALL_BLUE = 4,
    BTN_TYPE_SMALL_GREEN = 5,
    BTN_TYPE_SMALL_ORANGE = 6,
};

}  // namespace shell
