#pragma once
// The manager that owns the procedure controller: it steps the current procedure every frame
// (after ticking the frame-rate meter) and every physics step, and passes application focus,
// pause and quit on to the scripts.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ctrl.h"
#include "core/manager.h"
#include "core/proc.h"

namespace shell {

class GameManager : public Manager {
  public:
    GameManager();
    ~GameManager() override;

    // Requests a switch to the procedure `stateName`, loading `loadSceneNames` first (the
    // first replaces the open scenes, the others are added); `additionalParams` go to the new
    // procedure's onBegin.
    void ChangeState(const std::string& stateName, Ctrl::SceneList loadSceneNames = std::nullopt,
                     ProcParams additionalParams = {});
    // The current procedure, or nullptr (also during a switch).
    std::shared_ptr<Proc> CurrentState() const;
    // Its type; nullopt when no procedure is current.
    std::optional<std::string> CurrentStateName() const;

    Ctrl& ctrl() { return *mCtrl; }

    // The frame-rate meter ticked with each frame's delta time before the procedure steps. It
    // lives with the render effects, so the wiring installs it once at start.
    using FrameMeter = std::function<void(float deltaTime)>;
    static void SetFrameMeter(FrameMeter tick) { Meter() = std::move(tick); }

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

  private:
    static FrameMeter& Meter() {
        static FrameMeter tick;
        return tick;
    }
    std::unique_ptr<Ctrl> mCtrl;
};

}  // namespace shell
