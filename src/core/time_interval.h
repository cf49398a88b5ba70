#pragma once
// A range of dates, both ends included; a new one spans every representable date.

#include "core/time_utils.h"

namespace shell {

struct TimeInterval {
    DateTime begin = DateTime::min();
    DateTime end = DateTime::max();
};

}  // namespace shell
