#pragma once
// One call into a host class, as its handler sees it.

#include <string>
#include <vector>

#include "device/host_value.h"

namespace device {

class Device;

struct HostCall {
    Device& device;
    std::string className;
    std::string method;
    bool isStatic = true;
    HostObject self;  // the receiver of an instance call
    std::vector<HostValue> args;
    HostType resultType = HostType::Void;
};

}  // namespace device
