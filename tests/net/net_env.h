#pragma once
// The shell's test world with the managers the networking classes find through the registry,
// plus a recorder of dispatched events.

#include <string>
#include <utility>
#include <vector>

#include "core/event_manager.h"
#include "core/manager_name.h"
#include "net/http/http_manager.h"
#include "net/network_manager.h"
#include "support/shell/shell_world.h"

namespace nettest {

inline constexpr double kDt = testsupport::ShellWorld::kDt;

// One dispatched event: its key ("#<id>" for integer ids) and its parameter.
struct Seen {
    std::string key;
    shell::ScriptValue param;
};

class NetEnv : public testsupport::ShellWorld {
  public:
    NetEnv() : NetEnv(Options{}) {}
    // The managers read their settings from the package's config/shell.json (Options::Config).
    explicit NetEnv(Options options) : ShellWorld(std::move(options)) {
        AddManagers(
            {shell::ManagerName::Event, shell::ManagerName::Network, shell::ManagerName::HTTP});
        events = facade().eventManager();
        network = facade().networkManager();
        http = facade().httpManager();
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

    shell::EventManager* events = nullptr;
    shell::NetworkManager* network = nullptr;
    shell::HttpManager* http = nullptr;
    std::vector<Seen> seen;
};

}  // namespace nettest
