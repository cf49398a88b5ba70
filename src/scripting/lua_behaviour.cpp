/*
 * Connects a component's engine callbacks and UI clicks to one Lua table. Init obtains the table,
 * and Bind stores it, fills in the injected fields and calls its Awake; later life-cycle steps go
 * through CallLuaFunction, which does nothing while no valid table is bound. mLuaFunctions owns
 * the click functions and the callbacks hold weak pointers to them, so clearing that list silences
 * every callback made earlier.
 */
#include "scripting/lua_behaviour.h"

#include <stdexcept>

#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "engine/log.h"
#include "scripting/lua_manager.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_event_listener.h"

namespace shell {

namespace {

// Calls the kept function while ClearClick has not released it.
void CallKept(const std::weak_ptr<bridge::LuaFunction>& kept) {
    // The locked pointer keeps the function alive for the whole call, even if the script calls
    // ClearClick from inside it.
    if (auto f = kept.lock()) f->Call();
}

}  // namespace

bridge::LuaState* LuaBehaviour::Lua() {
    auto* manager = facade().GetManager<LuaManager>(ManagerName::Lua);
    return manager ? manager->lua() : nullptr;
}

void LuaBehaviour::Awake() {
    // With an empty path the component stays unbound until someone calls Init.
    if (!LuaFilePath.empty()) Init();
}

void LuaBehaviour::OnEnable() {
    CallLuaFunction("OnShow");
}

void LuaBehaviour::Start() {
    CallLuaFunction("OnStart");
}

void LuaBehaviour::OnDisable() {
    CallLuaFunction("OnHide");
}

void LuaBehaviour::OnDestroy() {
    ClearClick();
    CallLuaFunction("OnDestroy");
    // Comes last because the script's OnDestroy is still called through this table.
    mLuaObject.Reset();
}

void LuaBehaviour::Init() {
    bridge::LuaState* lua = Lua();
    if (lua == nullptr) throw std::runtime_error("no Lua VM: cannot require '" + LuaFilePath + "'");
    lua->Require(LuaFilePath);
    // With LuaClassName "Shop" this tries "ShopView.new" first and "Shop.new" second.
    auto instance = lua->Call<bridge::LuaTable>(LuaClassName + "View.new");
    if (!instance.IsValid()) instance = lua->Call<bridge::LuaTable>(LuaClassName + ".new");
    if (!instance.IsValid()) {
        engine::Log::Error("Create Lua Class Failed");
        // Returning before Bind leaves mLuaObject as it was.
        return;
    }
    Bind(instance);
}

void LuaBehaviour::Init(const bridge::LuaTable& luaTable) {
    Bind(luaTable);
}

void LuaBehaviour::Bind(const bridge::LuaTable& instance) {
    mLuaObject = instance;
    for (const Injection& i : Objects) mLuaObject.Set(i.name, i.value.Get());
    for (const ListInjection& l : ListObjects) {
        std::vector<engine::SceneObject*> objects;
        objects.reserve(l.value.size());
        for (const auto& h : l.value) objects.push_back(h.Get());
        mLuaObject.Set(l.name, objects);
    }
    for (const ListString& s : ListStrings) mLuaObject.Set(s.name, s.value);
    // Runs after the fields are set, so the script's Awake can already read them.
    mLuaObject.CallMethod("Awake", &Owner());
}

void LuaBehaviour::CallLuaFunction(std::string_view funcName) {
    if (mLuaObject.IsValid()) mLuaObject.CallMethod(funcName);
}

void LuaBehaviour::CallLuaFunction(std::string_view funcName, const bridge::LuaRef& arg) {
    if (mLuaObject.IsValid()) mLuaObject.CallMethod(funcName, arg);
}

toolkit::EventDelegate LuaBehaviour::ToEventDelegate(const bridge::LuaFunction& luaFunction) {
    auto kept = std::make_shared<bridge::LuaFunction>(luaFunction);
    mLuaFunctions.push_back(kept);
    return toolkit::EventDelegate(
        [weak = std::weak_ptr<bridge::LuaFunction>(kept)] { CallKept(weak); });
}

void LuaBehaviour::AddClick(engine::SceneObject* go, const bridge::LuaFunction& luafunc) {
    if (go == nullptr || !go->IsAlive() || !luafunc.IsValid()) return;
    toolkit::EventDelegate callback = ToEventDelegate(luafunc);
    if (auto* button = go->GetComponent<toolkit::UIButton>()) {
        button->onClick.push_back(std::move(callback));
        return;
    }
    // ToEventDelegate has just appended the kept function, so back() is the one belonging to this
    // click.
    toolkit::UIEventListener::Get(*go)->onClick =
        [weak = std::weak_ptr<bridge::LuaFunction>(mLuaFunctions.back())](engine::SceneObject*) {
            CallKept(weak);
        };
}

void LuaBehaviour::ClearClick() {
    mLuaFunctions.clear();
}

}  // namespace shell
