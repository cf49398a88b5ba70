// The networking paths as the frame loop drives them.
//  - TcpChannelEcho: 64-byte payloads through a loopback TcpChannel to a peer that echoes the
//    raw bytes, ticked in a loop like the per-frame pump; items = payloads back.
//  - NetworkManagerEcho: the same through the network manager in a running frame loop
//    (virtual clock, no pacing): message codec, channel, and dispatch to a shell handler.
//  - RawSocketPingPong / NetworkManagerPingPong: one 64-byte message at a time, the next sent
//    when the echo of the last is back; a blocking socket against the network manager's frame
//    loop, items = round trips.
//  - HttpRoundTripNetwork: one POST to the development gateway with base::HttpClient, polled
//    with a wait, i.e. the network time of a round trip.
//  - HttpRoundTripFrames: the same through HttpManager in frames paced at 60 per second;
//    counters give the frames from Post to done and the wall time.
// Goals: >= 2 000 000 pipelined messages/s of 64 bytes through the network manager; its ping-pong
// no slower than the raw socket's; an HTTP round trip adds at most one frame.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/manager_name.h"
#include "devserver/dev_server_process.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "net/http/command_envelope.h"
#include "net/http/http_manager.h"
#include "net/msg_co_dec.h"
#include "net/network_manager.h"
#include "net/tcp_channel.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Echoes every byte it receives, on its own thread, until the connection ends.
class EchoPeer {
  public:
    EchoPeer() : listener_(base::Socket::ListenTcp(base::IpAddress::Loopback(), 0)) {}
    ~EchoPeer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::uint16_t Port() const { return listener_.LocalPort(); }
    void Start() {
        thread_ = std::thread([this] {
            if (!listener_.Poll(5'000'000, base::SelectMode::SelectRead)) return;
            base::Socket conn = listener_.Accept();
            (void)conn.SetNoDelay(true);
            std::vector<std::uint8_t> buf(256 * 1024);
            while (!stop_) {
                if (!conn.Poll(20'000, base::SelectMode::SelectRead)) continue;
                auto r = conn.Receive(buf.data(), buf.size());
                if (!r.Ok() || r.bytes == 0) return;
                std::size_t done = 0;
                while (done < r.bytes) {
                    auto w = conn.Send(buf.data() + done, r.bytes - done);
                    if (!w.Ok()) return;
                    done += w.bytes;
                }
            }
        });
    }

  private:
    base::Socket listener_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

constexpr int kBatch = 2000;

void BM_TcpChannelEcho(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    EchoPeer peer;
    peer.Start();
    shell::TcpChannel channel;
    channel.Connect("127.0.0.1", peer.Port());
    while (!channel.IsConnected()) channel.Tick(0.0f);
    const Bytes payload(64, 0x5A);
    std::int64_t received = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) channel.Send(payload);
        int got = 0;
        while (got < kBatch) {
            channel.Tick(0.0f);
            while (auto p = channel.Receive()) {
                benchmark::DoNotOptimize(p->data());
                ++got;
            }
        }
        received += got;
    }
    state.SetItemsProcessed(received);
    state.SetBytesProcessed(received * 64);
}
BENCHMARK(BM_TcpChannelEcho)->Unit(benchmark::kMillisecond)->UseRealTime();

// The network manager connected to an echo peer on a fixed-clock runtime: each round sends
// `perRound` 64-byte messages, then steps frames until all have come back; the counter is the
// frames a round took.
void NetworkManagerRounds(benchmark::State& state, int perRound, const char* framesCounter) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    EchoPeer peer;
    peer.Start();
    engine::RuntimeOptions options;
    options.clock = engine::ClockMode::Fixed;
    options.fixedDt = 1.0 / 60.0;
    engine::Runtime runtime(options);
    engine::SceneObject::Create("GameManager");
    auto& facade = shell::AppFacade::Instance();
    auto* events = facade.AddManager<shell::EventManager>(shell::ManagerName::Event);
    auto* network = facade.AddManager<shell::NetworkManager>(shell::ManagerName::Network);
    std::int64_t got = 0;
    events->RegisterEvent(4242, [&got](const shell::ScriptValue&) { ++got; });
    runtime.Step();
    network->Connect("127.0.0.1", peer.Port());
    while (!network->IsConnected()) runtime.Step();
    const Bytes body(60, 0x33);  // 4-byte id + 60 bytes = a 64-byte payload
    std::int64_t frames = 0;
    for (auto _ : state) {
        const std::int64_t target = got + perRound;
        for (int i = 0; i < perRound; ++i) network->SendMessageNotice(4242, body);
        while (got < target) {
            runtime.Step();
            ++frames;
        }
    }
    state.SetItemsProcessed(got);
    state.counters[framesCounter] =
        benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
    facade.RemoveManager(shell::ManagerName::Network);
    facade.RemoveManager(shell::ManagerName::Event);
}

void BM_NetworkManagerEcho(benchmark::State& state) {
    NetworkManagerRounds(state, kBatch, "frames_per_batch");
}
BENCHMARK(BM_NetworkManagerEcho)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawSocketPingPong(benchmark::State& state) {
    EchoPeer peer;
    peer.Start();
    // Arg 0: a blocking socket; 1: a non-blocking one read in a busy loop, as the frame loop
    // polls.
    const bool spin = state.range(0) == 1;
    base::Socket socket = base::Socket::CreateTcp(base::AddressFamily::InterNetwork);
    (void)socket.SetNoDelay(true);
    if (socket.Connect(base::IpAddress::Loopback(), peer.Port()) != base::SocketError::Success) {
        state.SkipWithError("cannot connect to the echo peer");
        return;
    }
    if (spin) (void)socket.SetBlocking(false);
    // A frame as the channel writes it: length 64, then the payload.
    std::vector<std::uint8_t> frame(68, 0x5A);
    frame[0] = frame[1] = frame[2] = 0;
    frame[3] = 64;
    std::vector<std::uint8_t> back(frame.size());
    for (auto _ : state) {
        if (!socket.Send(frame.data(), frame.size()).Ok()) break;
        std::size_t got = 0;
        while (got < back.size()) {
            const auto r = socket.Receive(back.data() + got, back.size() - got);
            if (r.error == base::SocketError::WouldBlock) continue;
            if (!r.Ok() || r.bytes == 0) {
                state.SkipWithError("the echo peer went away");
                return;
            }
            got += r.bytes;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawSocketPingPong)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NetworkManagerPingPong(benchmark::State& state) {
    NetworkManagerRounds(state, 1, "frames_per_round_trip");
}
BENCHMARK(BM_NetworkManagerPingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HttpRoundTripNetwork(benchmark::State& state) {
    devserver::DevServerProcess server;
    base::HttpClient client;
    const std::string body = shell::CommandEnvelope::ServerListRequest(1, 190, 1);
    for (auto _ : state) {
        bool done = false;
        base::HttpRequest req;
        req.method = base::HttpMethod::Post;
        req.url = server.Gateway();
        req.body = body;
        req.headers = {{"Content-Type", "application/json; charset=utf-8"}};
        client.Send(req,
                    [&](base::HttpClient::RequestId, const base::HttpResult&) { done = true; });
        while (!done) client.Poll(std::chrono::milliseconds(5));
    }
}
BENCHMARK(BM_HttpRoundTripNetwork)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HttpRoundTripFrames(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    shell::HttpManager::SetTestMode(false);
    devserver::DevServerProcess server;
    engine::RuntimeOptions options;
    options.clock = engine::ClockMode::Fixed;
    options.fixedDt = 1.0 / 60.0;
    engine::Runtime runtime(options);
    engine::SceneObject::Create("GameManager");
    auto& facade = shell::AppFacade::Instance();
    facade.AddManager<shell::EventManager>(shell::ManagerName::Event);
    auto* http = facade.AddManager<shell::HttpManager>(shell::ManagerName::HTTP);
    runtime.Step();
    const auto frame = std::chrono::microseconds(16667);
    auto next = std::chrono::steady_clock::now();
    const std::string body = shell::CommandEnvelope::ServerListRequest(1, 190, 1);
    std::int64_t frames = 0, maxFrames = 0;
    for (auto _ : state) {
        // Posted between frames, as a script's call from the previous frame would be.
        auto loader = http->Post(server.Gateway(), body);
        std::int64_t n = 0;
        while (!loader->isDone()) {
            std::this_thread::sleep_until(next);
            next += frame;
            runtime.Step();
            ++n;
        }
        frames += n;
        maxFrames = std::max(maxFrames, n);
    }
    state.counters["frames_avg"] =
        benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
    state.counters["frames_max"] = benchmark::Counter(static_cast<double>(maxFrames));
    facade.RemoveManager(shell::ManagerName::HTTP);
    facade.RemoveManager(shell::ManagerName::Event);
    shell::HttpManager::SetTestMode(true);
}
BENCHMARK(BM_HttpRoundTripFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
