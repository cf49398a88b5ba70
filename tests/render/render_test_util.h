#pragma once
// Shared by the render effect tests: a runtime on the virtual clock with the shell's classes
// registered, a log capture, brush textures and small builders.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/texture2d.h"
#include "render/render_components.h"
#include "scripting/scripting_components.h"

namespace rendertest {

class LogLines {
  public:
    LogLines() {
        id_ = engine::Log::AddListener(
            [this](const std::string& m, const std::string&, engine::LogType t) {
                std::lock_guard lock(mutex_);
                lines_.push_back({m, t});
            });
    }
    ~LogLines() { engine::Log::RemoveListener(id_); }
    std::vector<std::string> Of(engine::LogType type) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& [m, t] : lines_)
            if (t == type) out.push_back(m);
        return out;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, engine::LogType>> lines_;
    engine::Log::ListenerId id_ = 0;
};

inline engine::RuntimeOptions Clock(double dt) {
    engine::RuntimeOptions o;
    o.clock = engine::ClockMode::Fixed;
    o.fixedDt = dt;
    return o;
}

// A runtime ticking `dt` a frame, with the engine's and the render effects' classes known to
// scenes and templates.
class RenderFixture : public ::testing::Test {
  protected:
    explicit RenderFixture(double dt = 1.0 / 60.0) : rt(Clock(dt)) {
        shell::ScriptingComponents::Register();
        shell::RenderComponents::Register();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Step();
    }
    LogLines log;
    engine::Runtime rt;
};

// A w × h texture whose pixel alpha (x from the left, y from the bottom) is alpha(x, y).
inline std::unique_ptr<engine::Texture2D> AlphaTexture(int w, int h,
                                                       std::function<float(int, int)> alpha) {
    auto t = std::make_unique<engine::Texture2D>("brush", w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, h - 1 - y, {0, 0, 0, alpha(x, y)});
    return t;
}

}  // namespace rendertest
