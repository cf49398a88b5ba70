/*
 * Gives tests two ways to observe the engine and one way to make its time predictable. A Recorder
 * turns the hooks it receives into text entries in a Journal owned by the test, which then
 * compares the list. A LogCapture listens to the engine log from construction to destruction and
 * hands out copies of what it heard. FixedClock builds the runtime options that make each step
 * advance by a set time.
 */
#pragma once
// Shared by the engine tests: a journal that hook-recording components write into, and a log
// capture.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace enginetest {

using Journal = std::vector<std::string>;

// Writes "<label>.<Hook>" for every hook it gets.
class Recorder : public engine::Behaviour {
  public:
    // Has no journal and so stays silent unless Setup is called.
    Recorder() = default;
    // The journal is borrowed, not owned, and must outlive the hooks.
    Recorder(Journal* journal, std::string label) : journal_(journal), label_(std::move(label)) {}
    void Setup(Journal* journal, std::string label) {
        journal_ = journal;
        label_ = std::move(label);
    }

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnGUI() override { Note("OnGUI"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationFocus(bool f) override { Note(f ? "Focus(true)" : "Focus(false)"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationQuit() override { Note("Quit"); }

    // Which hooks to note; the default is all but the per-frame noise of fixed steps and GUI.
    bool noteFixed = false;
    bool noteGui = false;

  protected:
    // Single exit for all hooks: drops those switched off by the flags, and everything when there
    // is no journal.
    void Note(const char* hook) {
        std::string h = hook;
        if (!noteFixed && h == "FixedUpdate") return;
        if (!noteGui && h == "OnGUI") return;
        if (journal_) journal_->push_back(label_ + "." + h);
    }

  private:
    Journal* journal_ = nullptr;
    std::string label_;
};

// Collects log lines of the given types while alive.
class LogCapture {
  public:
    LogCapture() {
        // The listener holds this object's address, so the destructor must remove it by the id
        // kept here. Lines of every type are stored; filtering happens on reading.
        id_ = engine::Log::AddListener(
            [this](const std::string& m, const std::string& st, engine::LogType t) {
                std::lock_guard lock(mutex_);
                lines_.push_back({m, st, t});
            });
    }
    ~LogCapture() { engine::Log::RemoveListener(id_); }

    struct Line {
        std::string message;
        std::string stack;
        engine::LogType type;
    };
    // Returns a copy made under the lock, so callers can loop over it while logging goes on.
    std::vector<Line> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> Messages(engine::LogType type) const {
        std::vector<std::string> out;
        for (auto& l : Lines())
            if (l.type == type) out.push_back(l.message);
        return out;
    }
    // Grouped by type, not by time: errors come first, then exceptions, whatever order they were
    // logged in.
    std::vector<std::string> Errors() const {
        auto e = Messages(engine::LogType::Error);
        for (auto& x : Messages(engine::LogType::Exception)) e.push_back(x);
        return e;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    engine::Log::ListenerId id_ = 0;
};

inline engine::RuntimeOptions FixedClock(double dt = 0.1) {
    engine::RuntimeOptions o;
    o.clock = engine::ClockMode::Fixed;
    o.fixedDt = dt;
    return o;
}

}  // namespace enginetest
