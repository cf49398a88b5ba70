// Feeds arbitrary bytes to the stream decoder in arbitrary pieces and checks it against a
// one-shot reading of the same bytes: same payloads in the same order, same verdict on bad
// frame lengths, and the unconsumed tail held at the front of the split buffer.
//
// Input layout: byte 0 picks the maximum frame size, bytes 1-2 seed the piece sizes, the rest
// is the stream.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/tcp_stream_co_dec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Reference {
    std::vector<Bytes> payloads;
    bool failed = false;
    std::size_t rest = 0;
};

Reference ReadAll(const std::uint8_t* data, std::size_t size, int maxFrame) {
    Reference r;
    std::size_t pos = 0;
    while (size - pos >= 4) {
        const auto n = static_cast<std::int32_t>(
            (std::uint32_t{data[pos]} << 24) | (std::uint32_t{data[pos + 1]} << 16) |
            (std::uint32_t{data[pos + 2]} << 8) | std::uint32_t{data[pos + 3]});
        if (n < 0 || n > maxFrame) {
            r.failed = true;
            return r;
        }
        if (size - pos - 4 < static_cast<std::size_t>(n)) break;
        r.payloads.emplace_back(data + pos + 4, data + pos + 4 + n);
        pos += 4 + static_cast<std::size_t>(n);
    }
    r.rest = size - pos;
    return r;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static constexpr int kMaxFrames[] = {
        0, 1, 4, 100, 1024, 4096, 65536, shell::TcpStreamCoDec::DefaultMaxFrameSize};
    const int maxFrame = kMaxFrames[data[0] % (sizeof kMaxFrames / sizeof kMaxFrames[0])];
    std::uint32_t seed = (std::uint32_t{data[1]} << 8) | data[2];
    const std::uint8_t* stream = data + 3;
    const std::size_t len = size - 3;

    const Reference want = ReadAll(stream, len, maxFrame);

    shell::TcpStreamCoDec codec(maxFrame);
    std::vector<Bytes> got;
    bool failed = false;
    std::size_t pos = 0;
    while (pos < len) {
        // Piece sizes from 0 to 2047, often tiny, from a small linear congruential sequence.
        seed = seed * 1103515245u + 12345u;
        std::size_t piece = (seed >> 16) % ((seed & 1) ? 8u : 2048u);
        piece = std::min(piece, len - pos);
        // Pieces come from a buffer of their own so that reads past the piece are caught.
        Bytes chunk(stream + pos, stream + pos + piece);
        bool ok = codec.Decode(chunk.data(), static_cast<int>(piece));
        pos += piece;
        while (auto p = codec.GetReceivedObject()) got.push_back(std::move(*p));
        if (!ok) {
            failed = true;
            Check(codec.HasFailed());
            Check(codec.CurSplitPos() == 0);
            break;
        }
        Check(codec.CurSplitPos() >= 0 && codec.CurSplitPos() <= codec.SplitBufferSize());
    }
    Check(failed == want.failed);
    Check(got == want.payloads);
    if (!failed) {
        Check(static_cast<std::size_t>(codec.CurSplitPos()) == want.rest);
        Check(want.rest == 0 ||
              std::memcmp(codec.SplitData(), stream + len - want.rest, want.rest) == 0);
    }
    return 0;
}
