#pragma once
// Base of the engine's asynchronous load requests (bundle loads, asset loads out of a bundle).
// A request does its reading and decoding on the asset worker pool and completes on the main
// thread, at the start of a later frame than the one that made it (AssetLoadQueue). Until then
// IsDone() is false and Progress() rises from 0 towards 0.9 as the work goes on; at completion
// it is 1 and the completion listeners run. A routine can co_await a request (KeepWaiting).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AssetRequest : public std::enable_shared_from_this<AssetRequest> {
  public:
    using Listener = std::function<void(AssetRequest&)>;

    virtual ~AssetRequest();
    AssetRequest(const AssetRequest&) = delete;
    AssetRequest& operator=(const AssetRequest&) = delete;

    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool KeepWaiting() const { return !done_; }
    // The line that was logged when the load failed; empty on success or while pending.
    const std::string& Error() const { return error_; }

    // While false, a finished read waits (at progress 0.9) instead of completing: a way to hold
    // a load back, as scene loads do with allowSceneActivation.
    bool AllowCompletion() const { return allowCompletion_; }
    void SetAllowCompletion(bool allow) { allowCompletion_ = allow; }

    // Gives up the load: it completes at the next frame start with no result and logs nothing.
    void Cancel() { cancelled_ = true; }
    bool IsCancelled() const { return cancelled_; }

    // Runs at completion (at once when already done).
    void AddCompletedListener(Listener listener);

  protected:
    AssetRequest() = default;

    // The worker's part; reports progress through ReportProgress.
    virtual void Work() = 0;
    // The main thread's part at completion (not called for a cancelled request).
    virtual void Finish() = 0;

    void ReportProgress(float fraction);
    void SetError(std::string error) { error_ = std::move(error); }
    // Makes the request skip the worker: it completes at the next frame start as it stands.
    void SkipWork() { needsWork_ = false; }

  private:
    friend class AssetLoadQueue;
    void Complete();

    std::atomic<float> workProgress_{0};
    std::atomic<bool> workDone_{false};
    std::uint64_t startedAt_ = 0;
    float progress_ = 0;
    bool needsWork_ = true;
    bool done_ = false;
    bool allowCompletion_ = true;
    bool cancelled_ = false;
    std::string error_;
    std::vector<Listener> listeners_;
};

}  // namespace engine
