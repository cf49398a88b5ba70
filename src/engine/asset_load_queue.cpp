#include "engine/asset_load_queue.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "base/thread_pool.h"
#include "engine/asset.h"
#include "engine/asset_request.h"
#include "engine/runtime.h"

namespace engine {

namespace {

struct Pool {
    std::unique_ptr<base::ThreadPool> pool;
    ~Pool() {
        // Work nobody will complete any more is dropped at exit rather than run.
        if (pool) pool->Shutdown(base::ThreadPool::ShutdownMode::Cancel);
    }
};

struct State {
    std::vector<std::shared_ptr<AssetRequest>> pending;
    std::uint64_t pumps = 0;
    bool blocking = false;
    // Runtimes whose frame start pumps; the token dies with the runtime's listener.
    std::vector<std::pair<Runtime*, std::weak_ptr<int>>> hooks;
};

// Set while the main thread waits for work (blocking mode), so workers wake it only then: a
// wake-up is a system call, too dear to pay for every one of thousands of loads.
std::atomic<bool> gWaiting{false};

State& TheState() {
    static State state;
    return state;
}

std::size_t PoolSize() {
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(hw / 2, 2, 4);
}

base::ThreadPool& ThePool() {
    static Pool holder;
    if (!holder.pool) holder.pool = std::make_unique<base::ThreadPool>(PoolSize());
    return *holder.pool;
}

void EnsureHooked() {
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    auto& hooks = TheState().hooks;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(),
                               [](const auto& h) { return h.second.expired(); }),
                hooks.end());
    for (const auto& h : hooks)
        if (h.first == rt) return;
    auto token = std::make_shared<int>(0);
    rt->AddFrameStartListener([token] { AssetLoadQueue::Pump(); });
    hooks.emplace_back(rt, token);
}

}  // namespace

void AssetLoadQueue::Start(std::shared_ptr<AssetRequest> request) {
    if (!request) return;
    State& s = TheState();
    request->startedAt_ = s.pumps;
    s.pending.push_back(request);
    if (request->needsWork_) {
        auto job = [request] {
            // Work reports its faults in its own result; this only keeps a stray exception
            // (out of memory) from ending the worker thread.
            try {
                request->Work();
            } catch (...) {
            }
            request->workProgress_.store(1.0f, std::memory_order_relaxed);
            request->workDone_.store(true);
            if (gWaiting.load()) request->workDone_.notify_all();
        };
        if (!ThePool().Post(job)) job();
    } else {
        request->workDone_.store(true, std::memory_order_release);
    }
    EnsureHooked();
}

void AssetLoadQueue::Pump() {
    State& s = TheState();
    ++s.pumps;
    Asset::FreeBuried();
    if (s.pending.empty()) return;
    // Requests started during this pump (by completion listeners) join the end of the list and
    // wait for the next one; walking by index keeps this pass cheap with thousands pending.
    const std::size_t count = s.pending.size();
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        AssetRequest* r = s.pending[i].get();
        if (r->startedAt_ >= s.pumps || r->done_) continue;
        if (!r->cancelled_) {
            if (s.blocking && !r->workDone_.load(std::memory_order_acquire)) {
                gWaiting.store(true);
                r->workDone_.wait(false);
                gWaiting.store(false);
            }
            if (!r->allowCompletion_ || !r->workDone_.load(std::memory_order_acquire)) {
                r->progress_ = 0.9f * r->workProgress_.load(std::memory_order_relaxed);
                continue;
            }
        }
        // Completion may start new requests (and grow the list): hold this one meanwhile.
        std::shared_ptr<AssetRequest> keep = s.pending[i];
        keep->Complete();
        any = true;
    }
    if (any)
        s.pending.erase(
            std::remove_if(s.pending.begin(), s.pending.end(),
                           [](const std::shared_ptr<AssetRequest>& r) { return r->done_; }),
            s.pending.end());
}

bool AssetLoadQueue::CompleteAll(int maxRounds) {
    State& s = TheState();
    const bool wasBlocking = s.blocking;
    s.blocking = true;
    for (int i = 0; i < maxRounds && !s.pending.empty(); ++i) {
        const bool held = std::all_of(s.pending.begin(), s.pending.end(), [](const auto& r) {
            return !r->allowCompletion_ && !r->cancelled_;
        });
        if (held) break;
        Pump();
    }
    s.blocking = wasBlocking;
    return s.pending.empty();
}

void AssetLoadQueue::SetBlocking(bool blocking) {
    TheState().blocking = blocking;
}
bool AssetLoadQueue::Blocking() {
    return TheState().blocking;
}
std::size_t AssetLoadQueue::PendingCount() {
    return TheState().pending.size();
}
std::size_t AssetLoadQueue::WorkerCount() {
    return ThePool().WorkerCount();
}

}  // namespace engine
