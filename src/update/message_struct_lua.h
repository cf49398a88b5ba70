#pragma once
// How an update message crosses into the scripts: the table {e = <number>, param = {...}}, and
// such a table read back (a script raising a message itself). Included where a MessageStruct is
// bound or converted.

#include "bridge/record_convert.h"
#include "core/script_value.h"
#include "update/message_struct.h"

namespace bridge {

template <>
struct Convert<shell::MessageStruct>
    : RecordConvert<"message table {e = number, param = {...}}", shell::MessageStruct,
                    Required<"e", &shell::MessageStruct::e>,
                    Optional<"param", &shell::MessageStruct::param>> {};

}  // namespace bridge
