#pragma once
// A runtime on a fixed virtual clock with the "GameManager" host and the managers the
// networking classes find through the registry, plus a recorder of dispatched events.

#include <string>
#include <utility>
#include <vector>

#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/manager_name.h"
#include "engine/engine_test_util.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "net/http/http_manager.h"
#include "net/network_manager.h"

namespace nettest {

inline constexpr double kDt = 0.125;

// One dispatched event: its key ("#<id>" for integer ids) and its parameter.
struct Seen {
    std::string key;
    shell::ScriptValue param;
};

class NetEnv {
  public:
    explicit NetEnv(double dt = kDt) : runtime(enginetest::FixedClock(dt)) {
        host = engine::SceneObject::Create("GameManager");
        auto& facade = shell::AppFacade::Instance();
        events = facade.AddManager<shell::EventManager>(shell::ManagerName::Event);
        network = facade.AddManager<shell::NetworkManager>(shell::ManagerName::Network);
        http = facade.AddManager<shell::HttpManager>(shell::ManagerName::HTTP);
    }
    ~NetEnv() {
        auto& facade = shell::AppFacade::Instance();
        facade.RemoveManager(shell::ManagerName::HTTP);
        facade.RemoveManager(shell::ManagerName::Network);
        facade.RemoveManager(shell::ManagerName::Event);
    }

    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) runtime.Step();
    }

    // Records every dispatch of these names (in order, into `seen`).
    void Listen(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            std::string name = n;
            events->RegisterEvent(name, [this, name](const shell::ScriptValue& p) {
                seen.push_back({name, p});
            });
        }
    }
    void ListenId(int id) {
        events->RegisterEvent(id, [this, id](const shell::ScriptValue& p) {
            seen.push_back({"#" + std::to_string(id), p});
        });
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> k;
        for (const auto& s : seen) k.push_back(s.key);
        return k;
    }

    engine::Runtime runtime;
    engine::SceneObject* host = nullptr;
    shell::EventManager* events = nullptr;
    shell::NetworkManager* network = nullptr;
    shell::HttpManager* http = nullptr;
    std::vector<Seen> seen;
};

}  // namespace nettest
