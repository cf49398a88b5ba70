#include "core/game_manager_lua.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge/class.h"
#include "bridge/lua_ref.h"
#include "bridge/lua_state.h"
#include "core/game_manager.h"
#include "core/lua_base_link.h"
#include "core/lua_proc.h"
#include "core/proc.h"
#include "core/script_value.h"

namespace shell {
namespace {

// A scene list as the scripts give it: a list of names, or nil for none.
Ctrl::SceneList SceneListOf(const bridge::LuaRef& names) {
    if (names.Type() != bridge::LuaType::Table) return std::nullopt;
    return names.As<std::vector<std::string>>();
}

// The parameter list: the values of a list table 1..n; nil gives an empty list.
ProcParams ParamsOf(const bridge::LuaRef& params) {
    if (params.Type() != bridge::LuaType::Table) return {};
    return params.As<std::vector<ScriptValue>>();
}

// The current procedure as its most derived bound class, so a script procedure shows its
// LuaObject.
std::variant<std::shared_ptr<LuaProc>, std::shared_ptr<Proc>> CurrentState(const GameManager& gm) {
    std::shared_ptr<Proc> current = gm.CurrentState();
    if (auto luaProc = std::dynamic_pointer_cast<LuaProc>(current)) return luaProc;
    return current;
}

}  // namespace

void RegisterGameManagerLua(bridge::LuaState& lua) {
    bridge::Class<Proc>(lua, "Proc").Property("type", [](const Proc& p) { return p.type(); });
    bridge::Class<LuaProc>(lua, "LuaProc").Base<Proc>().Property("LuaObject", [](const LuaProc& p) {
        return p.LuaObject();
    });

    bridge::Class<GameManager> gm(lua, "GameManager");
    LinkEngineBase(gm);
    gm.Method(
          "ChangeState",
          [](GameManager& self, const std::string& stateName, bridge::LuaRef loadSceneNames,
             bridge::LuaRef additionalParams) {
              self.ChangeState(stateName, SceneListOf(loadSceneNames), ParamsOf(additionalParams));
          },
          bridge::Defaults(bridge::LuaRef(), bridge::LuaRef()))
        .Method("CurrentState", &CurrentState)
        .Method("CurrentStateName",
                [](const GameManager& self) { return self.CurrentStateName(); });
}

}  // namespace shell

template struct bridge::ErasedConvert<shell::GameManager*>;
