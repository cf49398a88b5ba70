#pragma once
// Links a bound shell class to the engine class it derives from, when the binding table has
// bound that class in this VM; the shell classes then answer the engine members (Owner,
// enabled ...) too. A VM without the engine classes still gets the shell members.

#include <stdexcept>

#include "bridge/class.h"
#include "engine/behaviour.h"
#include "engine/component.h"

namespace shell {

template <class T>
void LinkEngineBase(bridge::Class<T>& cls) {
    try {
        cls.template Base<engine::Behaviour>();
        return;
    } catch (const std::logic_error&) {
    }
    try {
        cls.template Base<engine::Component>();
    } catch (const std::logic_error&) {
    }
}

}  // namespace shell
