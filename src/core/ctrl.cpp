#include "core/ctrl.h"

#include <stdexcept>

#include "bridge/lua_state.h"
#include "bridge/lua_table.h"
#include "core/app_facade.h"
#include "core/game_manager.h"
#include "core/lua_proc.h"
#include "core/proc_init.h"
#include "core/proc_init_battle_test.h"
#include "engine/log.h"
#include "resources/resource_manager.h"
#include "scripting/lua_manager.h"
#include "update/proc_update.h"

namespace shell {

Ctrl::Ctrl(GameManager& host) : host_(host) {
    insertProc(std::make_shared<ProcUpdate>());
    insertProc(std::make_shared<ProcInit>());
    insertProc(std::make_shared<ProcInitBattleTest>());
}

void Ctrl::insertProc(std::shared_ptr<Proc> proc) {
    if (!proc) throw std::invalid_argument("insertProc: no procedure");
    std::string name = proc->type();
    if (m_ProcDict.find(name) != m_ProcDict.end())
        throw std::invalid_argument("insertProc: a procedure named \"" + name +
                                    "\" is already registered");
    m_ProcDict.emplace(std::move(name), std::move(proc));
}

std::shared_ptr<Proc> Ctrl::findProc(std::string_view type) const {
    LuaManager* luaManager = AppFacade::Instance().luaManager();
    if (bridge::LuaState* lua = luaManager ? luaManager->lua() : nullptr) {
        try {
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
    if (std::shared_ptr<Proc> current = _curProc) current->onEnd();
    _curProc.reset();
    std::shared_ptr<Proc> next = findProc(type);
    if (!next) {
        engine::Log::Error("Wrong Type: " + type);
        return;
    }
    host_.StartRoutine(
        DoLoadScene(std::move(next), std::move(loadSceneNames), std::move(additionalParams)));
}

engine::Routine Ctrl::DoLoadScene(std::shared_ptr<Proc> next, SceneList loadSceneNames,
                                  ProcParams additionalParams) {
    if (loadSceneNames) {
        for (std::size_t i = 0; i < loadSceneNames->size(); ++i) {
            ResourceManager* resources = AppFacade::Instance().resourceManager();
            if (!resources) continue;
            co_await resources->LoadSceneAsync((*loadSceneNames)[i], i != 0, false);
        }
    }
    co_await engine::NextFrame{};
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
