#pragma once
// The codes UITouch and UIScrollRect hand to their script functions.

namespace shell {

enum TouchEvent : int {
    TOUCH_CLICK = 0,
    TOUCH_DOWN = 1,
    TOUCH_UP = 2,
    TOUCH_BEGIN_DRAG = 3,
    TOUCH_END_DRAG = 4,
    TOUCH_DRAG = 5,
};

}  // namespace shell
