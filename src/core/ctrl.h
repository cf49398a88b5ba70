#pragma once
// The procedure controller owned by the game manager: finds procedures (script classes first,
// then the built-in ones), switches between them through a scene-loading routine, and steps the
// current one.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/proc.h"
#include "engine/routine.h"

namespace shell {

class GameManager;

class Ctrl {
  public:
    using SceneList = std::optional<std::vector<std::string>>;

    // Makes the built-in procedures of a new controller ("ProcUpdate", "ProcInit" ...). The
    // procedures live in the layers above the core, so the wiring installs the maker once at
    // start (see boot/start_up.h).
    using BuiltInProcs = std::function<std::vector<std::shared_ptr<Proc>>()>;
    static void SetBuiltInProcs(BuiltInProcs make) { BuiltIns() = std::move(make); }

    // Creates and registers the built-in procedures. Routines of switches run on `host`.
    explicit Ctrl(GameManager& host);
    Ctrl(const Ctrl&) = delete;
    Ctrl& operator=(const Ctrl&) = delete;

    // Ends the current procedure, then loads the scenes and begins the one named `type`.
    void changeProc(const std::string& type, SceneList loadSceneNames, ProcParams additionalParams);
    // A script procedure from "<type>.new" when the scripts define one, else the built-in one
    // of that name, else nullptr.
    std::shared_ptr<Proc> findProc(std::string_view type) const;
    // Registers a built-in procedure under its type; a taken name is refused with
    // std::invalid_argument.
    void insertProc(std::shared_ptr<Proc> proc);

    // The per-frame and physics steps of the current procedure.
    void Update();
    void FixedUpdate();

    // The current procedure; nullptr before the first switch and during every switch.
    const std::shared_ptr<Proc>& CurrProc() const { return _curProc; }

  private:
    static BuiltInProcs& BuiltIns() {
        static BuiltInProcs make;
        return make;
    }
    engine::Routine DoLoadScene(std::shared_ptr<Proc> next, SceneList loadSceneNames,
                                ProcParams additionalParams);

    GameManager& host_;
    std::map<std::string, std::shared_ptr<Proc>, std::less<>> m_ProcDict;
    std::shared_ptr<Proc> _curProc;
};

}  // namespace shell
