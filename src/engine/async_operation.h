#pragma once
// The request an asynchronous scene load returns: done in a later frame, with a progress from
// 0 to 1. While allowSceneActivation is false the load stops at 0.9 (read, not yet made live)
// and holds back the loads requested after it. A routine can co_await it.

#include <functional>
#include <vector>

namespace engine {

class AsyncOperation {
  public:
    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool AllowSceneActivation() const { return allowActivation_; }
    void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }
    bool KeepWaiting() const { return !done_; }
    // Called when the operation completes (at once when it already has).
    void AddCompletedListener(std::function<void(AsyncOperation&)> fn);

  private:
    friend class SceneManager;
    void SetProgress(float p) { progress_ = p; }
    void Complete();

    float progress_ = 0;
    bool done_ = false;
    bool allowActivation_ = true;
    std::vector<std::function<void(AsyncOperation&)>> completed_;
};

}  // namespace engine
