/*
 * Switches the application between procedures and forwards frame updates to the current one.
 * changeProc ends the old procedure, finds the next by name and starts DoLoadScene, which loads
 * the scenes and then begins it. Until then _curProc is empty and both updates do nothing.
 */
#include "core/ctrl.h"

#include <stdexcept>

#include "bridge/lua_state.h"
#include "bridge/lua_table.h"
#include "core/app_facade.h"
#include "core/game_manager.h"
#include "core/lua_proc.h"
#include "core/manager_name.h"
#include "core/scene_loader.h"
#include "core/script_host.h"
#include "engine/log.h"

namespace shell {

Ctrl::Ctrl(GameManager& host) : host_(host) {
    if (BuiltIns())
        for (std::shared_ptr<Proc>& proc : BuiltIns()()) insertProc(std::move(proc));
}

void Ctrl::insertProc(std::shared_ptr<Proc> proc) {
    if (!proc) throw std::invalid_argument("insertProc: no procedure");
    // The name is copied out first because emplace moves the procedure away. A duplicate throws,
    // as emplace alone would silently keep the earlier entry.
    std::string name = proc->type();
    if (m_ProcDict.find(name) != m_ProcDict.end())
        throw std::invalid_argument("insertProc: a procedure named \"" + name +
                                    "\" is already registered");
    m_ProcDict.emplace(std::move(name), std::move(proc));
}

std::shared_ptr<Proc> Ctrl::findProc(std::string_view type) const {
    ScriptHost* scripts = AppFacade::Instance().scriptHost();
    if (bridge::LuaState* lua = scripts ? scripts->lua() : nullptr) {
        try {
            // Scripts take precedence: for "login" this calls "login.new", and a valid table is
            // wrapped in a new LuaProc. Built-in procedures are shared instances, so their state
            // carries over between visits.
            bridge::LuaTable object =
                lua->CallIfExists<bridge::LuaTable>(std::string(type) + ".new");
            if (object.IsValid()) return std::make_shared<LuaProc>(std::move(object));
        } catch (const bridge::LuaError& e) {
            // The built-in procedure of the name, if any, stands in; the script author still
            // wants to know why theirs did not.
            engine::Log::Warning(std::string(type) + ".new failed: " + e.Describe());
        } catch (const std::exception&) {
            // Anything else that keeps a table from coming back also means "no script class".
        }
    }
    auto it = m_ProcDict.find(type);
    return it == m_ProcDict.end() ? nullptr : it->second;
}

void Ctrl::changeProc(const std::string& type, SceneList loadSceneNames,
                      ProcParams additionalParams) {
    // The local copy keeps the procedure alive through onEnd, even if that call replaces _curProc.
    if (std::shared_ptr<Proc> current = _curProc) current->onEnd();
    // Cleared before the lookup, so an unknown name leaves no procedure running.
    _curProc.reset();
    std::shared_ptr<Proc> next = findProc(type);
    if (!next) {
        engine::Log::Error("Wrong Type: " + type);
        return;
    }
    host_.StartRoutine(
        DoLoadScene(std::move(next), std::move(loadSceneNames), std::move(additionalParams)));
}

// Parameters are taken by value so they live in the coroutine's frame after changeProc has
// returned.
engine::Routine Ctrl::DoLoadScene(std::shared_ptr<Proc> next, SceneList loadSceneNames,
                                  ProcParams additionalParams) {
    if (loadSceneNames) {
        for (std::size_t i = 0; i < loadSceneNames->size(); ++i) {
            SceneLoader* resources =
                AppFacade::Instance().GetManager<SceneLoader>(ManagerName::Resource);
            if (!resources) continue;
            // The second argument is false for the first scene and true for those after it.
            co_await resources->LoadSceneAsync((*loadSceneNames)[i], i != 0, false);
        }
    }
    co_await engine::NextFrame{};
    // Set before onBegin, so a changeProc made from inside it finds this procedure and ends it.
    _curProc = next;
    next->onBegin(additionalParams);
}

void Ctrl::Update() {
    if (std::shared_ptr<Proc> current = _curProc) current->process();
}

void Ctrl::FixedUpdate() {
    if (std::shared_ptr<Proc> current = _curProc) current->fixedUpdate();
}

}  // namespace shell
