/*
 * Exposes the view components and their injection records to Lua. RegisterLuaBehaviourLua creates
 * the three record classes in a VM, each with a "new" function and its fields, so scripts can
 * build records themselves. The two Bind functions instead add methods to class bindings that the
 * caller has already opened for LuaBehaviour and ListBehaviour.
 */
#include "scripting/lua_behaviour_lua.h"

#include "bridge/bridge.h"
#include "scripting/list_behaviour.h"
#include "scripting/lua_behaviour.h"

namespace shell {

void RegisterLuaBehaviourLua(bridge::LuaState& lua) {
    bridge::Class<Injection>(lua, "Injection")
        .Static("new", [] { return Injection{}; })
        .Field("name", &Injection::name)
        .Field("value", &Injection::value);
    bridge::Class<ListInjection>(lua, "ListInjection")
        .Static("new", [] { return ListInjection{}; })
        .Field("name", &ListInjection::name)
        .Field("value", &ListInjection::value);
    bridge::Class<ListString>(lua, "ListString")
        .Static(
            "new",
            [](std::optional<std::string> name, std::optional<std::vector<std::string>> value) {
                // Both arguments may be left out: ListString.new() gives an empty name and an
                // empty list, ready for Add.
                return ListString{name.value_or(""), value.value_or(std::vector<std::string>{})};
            })
        .Field("name", &ListString::name)
        .Field("value", &ListString::value)
        .Method("Add", [](ListString& s, std::string v) { s.value.push_back(std::move(v)); })
        .Property("Count", [](const ListString& s) { return s.value.size(); });
}

void BindLuaBehaviourMembers(bridge::Class<LuaBehaviour>& c) {
    // Init and CallLuaFunction are overloaded, so a plain member pointer would be ambiguous; each
    // lambda picks one overload by its parameters.
    c.Method("Init", [](LuaBehaviour& b) { b.Init(); })
        .Method("Init", [](LuaBehaviour& b, const bridge::LuaTable& t) { b.Init(t); })
        .Method("AddClick", &LuaBehaviour::AddClick)
        .Method("ToEventDelegate", &LuaBehaviour::ToEventDelegate)
        .Method("ClearClick", &LuaBehaviour::ClearClick)
        .Method("CallLuaFunction",
                [](LuaBehaviour& b, std::string_view name) { b.CallLuaFunction(name); })
        .Method("CallLuaFunction", [](LuaBehaviour& b, std::string_view name,
                                      const bridge::LuaRef& arg) { b.CallLuaFunction(name, arg); })
        .Property("LuaObject", [](const LuaBehaviour& b) { return b.LuaObject(); });
}

void BindListBehaviourMembers(bridge::Class<ListBehaviour>& c) {
    c.Method("AddCallBackFunc", &ListBehaviour::AddCallBackFunc);
}

}  // namespace shell

// Explicit instantiation: the conversion's members are generated here, where LuaBehaviour is a
// complete type.
template struct bridge::ErasedConvert<shell::LuaBehaviour*>;
