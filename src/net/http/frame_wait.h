#pragma once
// Waiting for an HTTP answer inside the frame that asked for it. A frame that has done its work
// sleeps until the next one is due; an answer that comes back within that idle time (loopback,
// a LAN, a nearby server) can be taken in the same frame instead of one or more frames later.
// The version check at start-up makes three requests in a row, each waiting on the one before,
// so this is most of what it costs on a fast network.

#include <functional>

#include "base/http_client.h"

namespace shell {

// Moves `client`'s transfers on until `done()` holds: first as far as they go without waiting
// (a new request needs a few steps to connect and send), then waiting for network activity for
// as long as the frame has idle time left beyond a reserve for the rest of its work (a quarter
// of the frame period). It never waits in the fixed clock mode or without a frame limit, and
// never past the time the next frame is due, so the frame rate holds; an answer that takes
// longer is taken by the frames after, as before. Completion callbacks run inside, on the
// calling (main) thread. Returns done().
bool WaitWithinFrame(base::HttpClient& client, const std::function<bool()>& done);

}  // namespace shell
