#pragma once
// The argument of the update event "ui_on_versionupdate_message": which message, and its values.

#include <vector>

#include "core/script_value.h"
#include "update/message.h"

namespace shell {

struct MessageStruct {
    Message e = Message::None;
    std::vector<ScriptValue> param;
};

}  // namespace shell
