#pragma once
// The engine's asynchronous loads: requests read and decode on a small worker pool and
// complete on the main thread in Pump(), which every Runtime that a request was started under
// calls at the start of each frame. A request completes in the first Pump after the one that
// was current when it started, once its work is finished (so never in the frame that made it).
//
// Blocking mode (SetBlocking(true), for deterministic tests and tools) makes Pump wait for the
// work of every request that is due, so each request completes exactly one frame after it was
// made (a held one, see AssetRequest::SetAllowCompletion, then stands at 0.9). Without a Runtime
// (tools, benchmarks) call Pump() or CompleteAll() yourself.
//
// Main thread only, except the work itself.

#include <cstddef>
#include <memory>

namespace engine {

class AssetRequest;

class AssetLoadQueue {
  public:
    // Queues the request's work (or, for one that skips it, just its completion).
    static void Start(std::shared_ptr<AssetRequest> request);
    // Completes the due requests whose work is done; frees objects unloaded since the last call.
    static void Pump();
    // Pumps, waiting for the work, until no request is pending (at most `maxRounds` rounds);
    // returns whether everything completed.
    static bool CompleteAll(int maxRounds = 1000);

    static void SetBlocking(bool blocking);
    static bool Blocking();
    static std::size_t PendingCount();
    static std::size_t WorkerCount();
};

}  // namespace engine
