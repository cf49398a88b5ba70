// Stream framing cost against plain memcpy of the same bytes, in one run.
//  - Decode: the wire bytes of many frames fed 1024 bytes per read, as the channel reads them,
//    taking every payload out after each read.
//  - Encode: payloads queued and drained through the send buffer 1024 bytes at a time into an
//    output buffer, as the channel writes them to the socket.
//  - Memcpy: the same total bytes copied 1024 at a time into a buffer of the same size;
//    MemcpyHot: into one 1024-byte buffer that stays in the L1 cache.
// Compare bytes_per_second between rows with the same frame size.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_goals.h"
#include "net/tcp_stream_co_dec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kTargetBytes = 256 * 1024;  // stays in L2, so the codec's own cost shows
constexpr int kRead = 1024;

Bytes Payload(std::size_t n) {
    Bytes p(n);
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return p;
}

std::size_t FrameCount(std::size_t frameSize) {
    return std::max<std::size_t>(1, kTargetBytes / (frameSize + 4));
}

Bytes Wire(std::size_t frameSize) {
    const Bytes p = Payload(frameSize);
    Bytes wire;
    for (std::size_t i = 0, n = FrameCount(frameSize); i < n; ++i) {
        const auto len = static_cast<std::uint32_t>(frameSize);
        const std::uint8_t h[4] = {
            static_cast<std::uint8_t>(len >> 24), static_cast<std::uint8_t>(len >> 16),
            static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)};
        wire.insert(wire.end(), h, h + 4);
        wire.insert(wire.end(), p.begin(), p.end());
    }
    return wire;
}

void BM_Decode(benchmark::State& state) {
    const auto frameSize = static_cast<std::size_t>(state.range(0));
    const Bytes wire = Wire(frameSize);
    std::size_t payloads = 0;
    for (auto _ : state) {
        shell::TcpStreamCoDec codec;
        for (std::size_t off = 0; off < wire.size(); off += kRead) {
            const int n = static_cast<int>(std::min<std::size_t>(kRead, wire.size() - off));
            if (!codec.Decode(wire.data() + off, n)) state.SkipWithError("decode failed");
            while (auto p = codec.GetReceivedObject()) {
                benchmark::DoNotOptimize(p->data());
                ++payloads;
            }
        }
    }
    if (payloads != FrameCount(frameSize) * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("lost frames");
    state.SetBytesProcessed(static_cast<std::int64_t>(wire.size()) * state.iterations());
    state.counters["frames"] = static_cast<double>(FrameCount(frameSize));
}

void BM_Encode(benchmark::State& state) {
    const auto frameSize = static_cast<std::size_t>(state.range(0));
    const Bytes payload = Payload(frameSize);
    const std::size_t frames = FrameCount(frameSize);
    Bytes out(frames * (frameSize + 4));
    for (auto _ : state) {
        shell::TcpStreamCoDec codec;
        std::size_t written = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            codec.Encode(payload);  // the copy stands for the payload the message codec builds
            const std::uint8_t* bytes = nullptr;
            while (int left = codec.GetSendingBytes(bytes)) {
                const int n = std::min(left, kRead);
                std::memcpy(out.data() + written, bytes, static_cast<std::size_t>(n));
                written += static_cast<std::size_t>(n);
                codec.FinishSendingBytes(n);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(out.size()) * state.iterations());
}

void BM_Memcpy(benchmark::State& state) {
    const auto frameSize = static_cast<std::size_t>(state.range(0));
    const Bytes wire = Wire(frameSize);
    Bytes out(wire.size());
    for (auto _ : state) {
        for (std::size_t off = 0; off < wire.size(); off += kRead) {
            const std::size_t n = std::min<std::size_t>(kRead, wire.size() - off);
            std::memcpy(out.data() + off, wire.data() + off, n);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(wire.size()) * state.iterations());
}

// The same copies into one 1024-byte buffer that stays in the L1 cache: the cheapest a byte
// can be moved at all.
void BM_MemcpyHot(benchmark::State& state) {
    const auto frameSize = static_cast<std::size_t>(state.range(0));
    const Bytes wire = Wire(frameSize);
    Bytes out(kRead);
    for (auto _ : state) {
        for (std::size_t off = 0; off < wire.size(); off += kRead) {
            const std::size_t n = std::min<std::size_t>(kRead, wire.size() - off);
            std::memcpy(out.data(), wire.data() + off, n);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(wire.size()) * state.iterations());
}

}  // namespace

BENCHMARK(BM_MemcpyHot)->Arg(64)->Arg(1024)->Arg(65536);
BENCHMARK(BM_Memcpy)->Arg(64)->Arg(1024)->Arg(65536);
BENCHMARK(BM_Decode)->Arg(64)->Arg(1024)->Arg(65536);
BENCHMARK(BM_Encode)->Arg(64)->Arg(1024)->Arg(65536);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchgoals::GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double decode = reporter.Ns("BM_Decode/1024"), copy = reporter.Ns("BM_Memcpy/1024");
    std::printf("\ngoals\n");
    benchgoals::PrintGoal("decoding 1 KiB frames, against copying the same bytes",
                          decode < 0 || copy <= 0 ? -1 : decode / copy, 2.0, "x");
    benchmark::Shutdown();
    return 0;
}
