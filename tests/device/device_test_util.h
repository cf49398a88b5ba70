#pragma once
// Shared by the device tests: an App over a minimal package with a given device profile, the
// Device on it (never asking the terminal), a fixed-step frame loop, and a bounded wait for
// answers that arrive on the device's threads.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/device.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "support/test_support.h"

namespace devicetest {

// Values handed over from another thread; Take waits for the next one, up to a generous
// limit so a lost answer fails the test instead of hanging it.
template <class T>
class Mailbox {
  public:
    // Notifies under the lock: the taker may destroy the mailbox as soon as it sees the item.
    void Put(T value) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(value));
        cv_.notify_all();
    }
    std::optional<T> Take(std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, limit, [&] { return !items_.empty(); })) return std::nullopt;
        T v = std::move(items_.front());
        items_.erase(items_.begin());
        return v;
    }
    std::size_t Size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<T> items_;
};

// An App (home and package in a temporary directory) and its Device, made from the profile
// text; "{}" is the default phone. Permission answers come without delay unless the profile
// sets one.
class Phone {
  public:
    explicit Phone(const std::string& profileJson = "{}", double frameDt = 0.25) {
        engine::Log::SetConsoleLevel(engine::LogLevel::Off);
        testsupport::WriteFile(dir_ / "pkg" / "config" / "shell.json", "{}");
        testsupport::WriteFile(dir_ / "phone.json", profileJson);
        engine::AppOptions o;
        o.packagePath = dir_ / "pkg";
        o.home = dir_ / "home";
        o.deviceProfile = dir_ / "phone.json";
        o.logToFile = false;
        app_ = std::make_unique<engine::App>(o);
        engine::RuntimeOptions ro;
        ro.clock = engine::ClockMode::Fixed;
        ro.fixedDt = frameDt;
        runtime_ = std::make_unique<engine::Runtime>(ro);
        device_ = std::make_unique<device::Device>(*app_, device::DeviceOptions{false});
        device_->AttachTo(*runtime_);
        if (profileJson.find("permissionDelay") == std::string::npos)
            device_->Permissions().SetDelay(0);
    }
    ~Phone() {
        device_.reset();
        runtime_.reset();
        app_.reset();
        engine::Log::SetConsoleLevel(engine::LogLevel::Info);
    }

    engine::App& App() { return *app_; }
    engine::Runtime& Runtime() { return *runtime_; }
    device::Device& Device() { return *device_; }
    const testsupport::TempDir& Dir() const { return dir_; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime_->Step();
    }

  private:
    testsupport::TempDir dir_{"brakmor-device"};
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<engine::Runtime> runtime_;
    std::unique_ptr<device::Device> device_;
};

}  // namespace devicetest
