#pragma once
// Binds a scene object to an instance of a Lua view class. Init() requires LuaFilePath and
// makes the instance with "<LuaClassName>View.new" (or, when that gives nothing,
// "<LuaClassName>.new"); Init(table) takes a ready instance. Binding hands the instance the
// injected objects, object lists and string lists as fields (a later entry of the same name
// wins) and calls its "Awake" with the instance and the scene object. Afterwards the
// component's life cycle reaches the instance: "OnShow" when enabled, "OnStart" on the first
// frame, "OnHide" when disabled, and on destruction the click functions are released, then
// "OnDestroy" runs and the instance is let go. Missing functions are skipped.
//
// Errors raised by the scripts propagate to whoever made the call (for a life-cycle step, the
// frame loop, which reports them).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/lua_function.h"
#include "bridge/lua_ref.h"
#include "bridge/lua_table.h"
#include "core/base.h"
#include "engine/class_description.h"
#include "scripting/injection.h"
#include "scripting/list_injection.h"
#include "scripting/list_string.h"
#include "toolkit/event_delegate.h"

namespace bridge {
class LuaState;
}

namespace shell {

class LuaBehaviour : public Base {
  public:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Requires LuaFilePath in the Lua manager's VM and binds a new instance; logs "Create Lua
    // Class Failed" when neither class function gives one. Throws without a VM, and for
    // script errors.
    void Init();
    // Binds the given instance (no module is loaded).
    void Init(const bridge::LuaTable& luaTable);

    // A click on `go` calls the function with no arguments: appended to the click list of the
    // object's toolkit button, or else as the one click handler of its event listener.
    void AddClick(engine::SceneObject* go, const bridge::LuaFunction& luafunc);
    // Keeps the function and returns a toolkit callback that calls it (until ClearClick).
    toolkit::EventDelegate ToEventDelegate(const bridge::LuaFunction& luaFunction);
    // Releases every kept function: callbacks made from them do nothing from then on.
    void ClearClick();

    // Calls the instance's function `funcName` with the instance (and `arg`), if it has one.
    void CallLuaFunction(std::string_view funcName);
    void CallLuaFunction(std::string_view funcName, const bridge::LuaRef& arg);

    const bridge::LuaTable& LuaObject() const { return mLuaObject; }
    std::size_t ClickFunctionCount() const { return mLuaFunctions.size(); }

    std::vector<Injection> Objects;
    std::vector<ListInjection> ListObjects;
    std::vector<ListString> ListStrings;
    std::string LuaFilePath;
    std::string LuaClassName;

    template <class D>
    static void Describe(D& d) {
        d.Name("LuaBehaviour").Base(engine::kClass<Base>);
        d.Field("Objects", &LuaBehaviour::Objects);
        d.Field("ListObjects", &LuaBehaviour::ListObjects);
        d.Field("ListStrings", &LuaBehaviour::ListStrings);
        d.Field("LuaFilePath", &LuaBehaviour::LuaFilePath);
        d.Field("LuaClassName", &LuaBehaviour::LuaClassName);
    }

  private:
    void Bind(const bridge::LuaTable& instance);
    bridge::LuaState* Lua();

    bridge::LuaTable mLuaObject;
    // Shared so that ClearClick can release a function that button lists still point at.
    std::vector<std::shared_ptr<bridge::LuaFunction>> mLuaFunctions;
};

}  // namespace shell
