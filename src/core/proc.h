#pragma once
// A procedure: the application's top-level state. One is current at a time; the game
// manager's controller switches between them (see Ctrl).

#include <string>

#include "core/script_value.h"

namespace shell {

// The values whoever requested a switch hands to the new procedure's onBegin.
using ProcParams = ScriptValue::List;

class Proc {
  public:
    virtual ~Proc() = default;

    // The name the procedure is registered and requested by; the class name unless overridden.
    virtual std::string type() const;
    // Once per frame while current.
    virtual void process() {}
    // Once per physics step while current.
    virtual void fixedUpdate() {}
    // Once when the procedure becomes current.
    virtual void onBegin(const ProcParams& additionalParams) { (void)additionalParams; }
    // Once when it stops being current.
    virtual void onEnd() {}
};

}  // namespace shell
