#pragma once
// A small world for UI tests: an App on an empty package with a screen of the given size, a
// runtime on the virtual clock, and the pointer driven frame by frame.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "support/test_support.h"

namespace uitest {

class UiWorld {
  public:
    explicit UiWorld(int width = 64, int height = 32, double dt = 0.1) {
        testsupport::WriteFile(tmp_ / "pkg" / "config" / "shell.json", "{}");
        testsupport::WriteFile(tmp_ / "phone.json", R"({"screen": {"width": )" +
                                                        std::to_string(width) + R"(, "height": )" +
                                                        std::to_string(height) + "}}");
        engine::AppOptions o;
        o.packagePath = tmp_ / "pkg";
        o.home = tmp_ / "home";
        o.deviceProfile = tmp_ / "phone.json";
        o.logToFile = false;
        app_ = std::make_unique<engine::App>(o);
        engine::RuntimeOptions ro;
        ro.clock = engine::ClockMode::Fixed;
        ro.fixedDt = dt;
        runtime_ = std::make_unique<engine::Runtime>(ro);
        app_->AttachTo(*runtime_);
    }
    ~UiWorld() {
        runtime_.reset();
        app_.reset();
    }

    engine::App& app() { return *app_; }
    engine::Runtime& runtime() { return *runtime_; }
    engine::Input& input() { return app_->Input(); }

    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) runtime_->Step();
    }
    // Each takes effect in the next frame, which it runs.
    void Down(float x, float y) {
        input().PressPointer({x, y});
        Frames();
    }
    void Move(float x, float y) {
        input().MovePointer({x, y});
        Frames();
    }
    void Up(float x, float y) {
        input().ReleasePointer({x, y});
        Frames();
    }

  private:
    testsupport::TempDir tmp_{"brakmor-ui"};
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<engine::Runtime> runtime_;
};

}  // namespace uitest
