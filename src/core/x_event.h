#pragma once
// An event dispatched off the main thread, waiting in the event manager's queue.

#include <cstdint>
#include <string>

#include "core/script_value.h"

namespace shell {

enum class EventTypeEnum { INT = 0, STRING = 1 };

struct XEvent {
    EventTypeEnum EventType = EventTypeEnum::INT;
    std::int32_t id = 0;
    std::string strId;
    ScriptValue param;
};

}  // namespace shell
