#pragma once
// One handler of an event chain: a C++ callable or a script function. Handlers compare by
// identity, so a chain can drop the one it was given: copies of a C++ handler are the same
// handler (keep the EventHandler to unregister it later), and script functions are the same
// handler when they are the same Lua function.

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>

#include "bridge/lua_function.h"
#include "core/script_value.h"

namespace shell {

class EventHandler {
  public:
    using Function = std::function<void(const ScriptValue&)>;

    EventHandler() = default;
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, EventHandler> &&
             !std::is_base_of_v<bridge::LuaRef, std::remove_cvref_t<F>> &&
             std::invocable<F&, const ScriptValue&>) EventHandler(F&& f)
        : fn_(std::make_shared<const Function>(std::forward<F>(f))) {}
    explicit EventHandler(bridge::LuaFunction f) : lua_(std::move(f)) {}

    // A script handler is called with the parameter; one whose VM has gone does nothing.
    void operator()(const ScriptValue& param) const {
        if (fn_)
            (*fn_)(param);
        else
            lua_.Call<void>(param);
    }

    bool IsScript() const { return !fn_; }
    explicit operator bool() const { return fn_ != nullptr || lua_.IsValid(); }

    friend bool operator==(const EventHandler& a, const EventHandler& b) {
        if (a.fn_ || b.fn_) return a.fn_ == b.fn_;
        return a.lua_ == b.lua_;
    }

  private:
    std::shared_ptr<const Function> fn_;
    bridge::LuaFunction lua_;
};

}  // namespace shell
