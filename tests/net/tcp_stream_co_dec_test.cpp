/*
 * Checks how a codec turns queued payloads into frames of a four-byte big-endian length plus the
 * payload, and how it cuts such frames back out of a byte stream. Most expected bytes come from
 * small helpers that build frames without the codec, so the two sides are compared independently.
 * On the send side, payloads are queued, a pointer to pending bytes is fetched, and the number
 * actually written is reported back before fetching again. On the receive side, reads of varying
 * size are fed in, finished payloads are taken from a queue, and an incomplete tail is held
 * between calls.
 */
#include "net/tcp_stream_co_dec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "net/msg_co_dec.h"

namespace {

using shell::MsgCoDec;
using shell::MsgType;
using shell::TcpStreamCoDec;
using Bytes = std::vector<std::uint8_t>;

// The length counts the payload only, not its own four bytes, so a 10-byte payload makes a 14-byte
// frame starting 0, 0, 0, 10. An empty payload still gives a frame of four zero bytes.
Bytes Frame(const Bytes& payload) {
    const auto n = static_cast<std::uint32_t>(payload.size());
    Bytes f = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// Makes a length prefix with no payload behind it, so a test can announce sizes that Frame could
// only produce from a real buffer of that size.
Bytes Header(std::uint32_t n) {
    return {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
            static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

// Multiplying by the odd number 31 gives 256 different byte values before the sequence repeats, so
// lost, doubled or shifted bytes show up in a comparison. Different seeds tell payloads of equal
// length apart.
Bytes Pattern(std::size_t n, std::uint8_t seed = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + seed);
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Drains the send side the way the channel does, with the socket accepting at most
// `accept` bytes per write.
Bytes DrainSend(TcpStreamCoDec& codec, int accept) {
    Bytes wire;
    // The bound ends the loop even if the codec keeps reporting bytes; the caller's comparison
    // then fails instead of the test hanging.
    for (int guard = 0; guard < 100'000; ++guard) {
        // The pointer is fetched anew on each pass because FinishSendingBytes moves the unsent
        // rest to the front of the buffer.
        const std::uint8_t* bytes = nullptr;
        int left = codec.GetSendingBytes(bytes);
        if (left == 0) break;
        int n = std::min(left, accept);
        wire.insert(wire.end(), bytes, bytes + n);
        codec.FinishSendingBytes(n);
    }
    return wire;
}

// The loop stops at the first empty result, not at an empty payload: a zero-length frame still
// yields an object that tests true and lands in the list as an empty vector.
std::vector<Bytes> DrainReceived(TcpStreamCoDec& codec) {
    std::vector<Bytes> out;
    while (auto p = codec.GetReceivedObject()) out.push_back(std::move(*p));
    return out;
}

TEST(TcpStreamCoDecSend, MessageGoesOnTheWireAsLengthIdAndBody) {
    MsgCoDec msg;
    TcpStreamCoDec codec;
    codec.Encode(msg.Encode(1001, MsgType::REQUEST, 7, Bytes{0xAA, 0xBB}));
    codec.Encode(msg.Encode(1001, MsgType::NOTICE, 0, Bytes{}));
    // The first length is 6, four id bytes plus two body bytes, and 1001 is 0x03E9. The message
    // type and the argument 7 leave no trace in the expected bytes. The second message has no
    // body, so its length is 4.
    EXPECT_EQ(DrainSend(codec, 1 << 20),
              (Bytes{0, 0, 0, 6, 0, 0, 0x03, 0xE9, 0xAA, 0xBB, 0, 0, 0, 4, 0, 0, 0x03, 0xE9}));
    const std::uint8_t* bytes = nullptr;
    EXPECT_EQ(codec.GetSendingBytes(bytes), 0);
    // With nothing left to send the count is 0, yet the pointer is still set, so callers must test
    // the count and not the pointer.
    EXPECT_NE(bytes, nullptr);
}

TEST(TcpStreamCoDecSend, NothingIsFramedUntilAskedAndFramesNeverInterleave) {
    TcpStreamCoDec codec;
    const Bytes a = Pattern(10, 1), b = Pattern(5, 2), c = Pattern(0);
    codec.Encode(a);
    codec.Encode(b);
    codec.Encode(c);
    EXPECT_EQ(codec.QueuedSendCount(), 3u);
    // Encode only queues. Framing happens in GetSendingBytes, which takes one payload off the
    // queue, so the count below drops from 3 to 2 and 10 + 4 = 14 bytes become pending.
    EXPECT_EQ(codec.LeftSendingBytes(), 0);

    const std::uint8_t* bytes = nullptr;
    ASSERT_EQ(codec.GetSendingBytes(bytes), 14);
    EXPECT_EQ(codec.QueuedSendCount(), 2u);
    // A partial write moves the rest of the frame to the front; the next payload waits.
    codec.FinishSendingBytes(3);
    ASSERT_EQ(codec.GetSendingBytes(bytes), 11);
    const Bytes fa = Frame(a);
    EXPECT_EQ(Bytes(bytes, bytes + 11), Bytes(fa.begin() + 3, fa.end()));
    EXPECT_EQ(codec.QueuedSendCount(), 2u);
    codec.FinishSendingBytes(11);
    ASSERT_EQ(codec.GetSendingBytes(bytes), 9);
    EXPECT_EQ(Bytes(bytes, bytes + 9), Frame(b));
}

TEST(TcpStreamCoDecSend, AnyWriteSizeYieldsTheFramesInOrder) {
    const Bytes a = Pattern(100, 3), b = Pattern(1, 4), c = Pattern(0), d = Pattern(2000, 5);
    const Bytes expected = Concat({Frame(a), Frame(b), Frame(c), Frame(d)});
    // Sizes 1 to 5 stop inside and just past the four-byte length, and 104 is exactly the first
    // frame. The last value exceeds the whole stream of 104 + 5 + 4 + 2004 = 2117 bytes, so the
    // write size never limits anything there.
    for (int accept : {1, 2, 3, 4, 5, 7, 104, 1000, 1 << 20}) {
        SCOPED_TRACE(accept);
        TcpStreamCoDec codec;
        for (const auto& p : {a, b, c, d}) codec.Encode(p);
        EXPECT_EQ(DrainSend(codec, accept), expected);
    }
}

TEST(TcpStreamCoDecSend, FinishingMoreThanIsLeftOrNothingIsHarmless) {
    TcpStreamCoDec codec;
    codec.Encode(Pattern(6));
    const std::uint8_t* bytes = nullptr;
    ASSERT_EQ(codec.GetSendingBytes(bytes), 10);
    // Zero and negative counts change nothing, while a count above what is pending is cut down to
    // it: finishing 50 of 10 leaves 0, not -40.
    codec.FinishSendingBytes(0);
    codec.FinishSendingBytes(-5);
    EXPECT_EQ(codec.LeftSendingBytes(), 10);
    codec.FinishSendingBytes(50);
    EXPECT_EQ(codec.LeftSendingBytes(), 0);
    EXPECT_EQ(codec.GetSendingBytes(bytes), 0);
}

TEST(TcpStreamCoDecSend, SendBufferGrowsToExactlyTheFrameAndNeverShrinks) {
    TcpStreamCoDec codec;
    EXPECT_EQ(codec.SendingBufferSize(), 1024);
    const Bytes big = Pattern(3000, 9);
    codec.Encode(big);
    codec.Encode(Pattern(10));
    const std::uint8_t* bytes = nullptr;
    ASSERT_EQ(codec.GetSendingBytes(bytes), 3004);
    // The buffer starts at 1024 and is sized to the frame, 3000 + 4, without rounding up. The
    // 14-byte frame that follows reuses it.
    EXPECT_EQ(codec.SendingBufferSize(), 3004);
    EXPECT_EQ(Bytes(bytes, bytes + 3004), Frame(big));
    codec.FinishSendingBytes(3004);
    ASSERT_EQ(codec.GetSendingBytes(bytes), 14);
    EXPECT_EQ(codec.SendingBufferSize(), 3004);
}

// The channel's way: batches of at most `batch` bytes, the socket taking at most `accept`.
Bytes DrainBatches(TcpStreamCoDec& codec, int batch, int accept, int* writes = nullptr) {
    Bytes wire;
    for (int guard = 0; guard < 100'000; ++guard) {
        const std::uint8_t* bytes = nullptr;
        const int left = codec.GetSendingBatch(bytes, batch);
        if (left == 0) break;
        const int n = std::min(left, accept);
        wire.insert(wire.end(), bytes, bytes + n);
        codec.FinishSendingBytes(n);
        // The counter is optional; callers that don't care how many writes were needed leave it
        // null.
        if (writes) ++*writes;
    }
    return wire;
}

TEST(TcpStreamCoDecSend, ABatchGathersWholeFramesInOrderUpToItsSize) {
    TcpStreamCoDec codec;
    const Bytes a = Pattern(10, 1), b = Pattern(5, 2), c = Pattern(0), d = Pattern(100, 3);
    for (const auto& p : {a, b, c, d}) codec.Encode(p);
    const std::uint8_t* bytes = nullptr;
    // The frames take 14, 9 and 4 bytes, 27 together. Adding d's 104 would pass 30, so d stays
    // queued.
    ASSERT_EQ(codec.GetSendingBatch(bytes, 30), 27) << "a, b and c fit; d would not";
    EXPECT_EQ(Bytes(bytes, bytes + 27), Concat({Frame(a), Frame(b), Frame(c)}));
    EXPECT_EQ(codec.QueuedSendCount(), 1u);
    // After a partial write the rest stays in front; what joins it must fit too.
    codec.FinishSendingBytes(5);
    const Bytes e = Pattern(2, 4);
    codec.Encode(e);
    // 22 bytes remain, and e's 6-byte frame would fit within 30, but d is ahead of it in the
    // queue. Skipping d would reorder the stream, so nothing joins.
    ASSERT_EQ(codec.GetSendingBatch(bytes, 30), 22);
    const Bytes first = Concat({Frame(a), Frame(b), Frame(c)});
    EXPECT_EQ(Bytes(bytes, bytes + 22), Bytes(first.begin() + 5, first.end()));
    codec.FinishSendingBytes(22);
    // A frame larger than a batch goes alone, and the frames behind it stay in order.
    ASSERT_EQ(codec.GetSendingBatch(bytes, 30), 104);
    EXPECT_EQ(Bytes(bytes, bytes + 104), Frame(d));
    codec.FinishSendingBytes(100);
    // Four bytes of d are left and e adds six, so a leftover tail and a new frame can share one
    // batch.
    ASSERT_EQ(codec.GetSendingBatch(bytes, 30), 10) << "the rest of d, then e";
    const Bytes fd = Frame(d);
    EXPECT_EQ(Bytes(bytes, bytes + 10), Concat({Bytes(fd.end() - 4, fd.end()), Frame(e)}));
}

TEST(TcpStreamCoDecSend, AnyBatchAndWriteSizeYieldTheFramesInOrder) {
    std::vector<Bytes> payloads;
    // Sizes run from 0 to 210, so the stream is at most 300 * 214 = 64200 bytes. Even one-byte
    // writes therefore finish before the drain loop's bound is reached.
    for (int i = 0; i < 300; ++i)
        payloads.push_back(
            Pattern(static_cast<std::size_t>((i * 37) % 211), static_cast<std::uint8_t>(i)));
    Bytes expected;
    for (const auto& p : payloads) {
        const Bytes f = Frame(p);
        expected.insert(expected.end(), f.begin(), f.end());
    }
    // Limits of 1 and 4 are at or below the smallest frame, so nearly every frame takes the path
    // for frames larger than a batch, while the bigger limits exercise gathering.
    for (int batch : {1, 4, 50, 4096, TcpStreamCoDec::SendBatchBytes}) {
        for (int accept : {1, 3, 7, 1000, 1 << 20}) {
            SCOPED_TRACE("batch " + std::to_string(batch) + ", accept " + std::to_string(accept));
            TcpStreamCoDec codec;
            for (const auto& p : payloads) codec.Encode(p);
            int writes = 0;
            EXPECT_EQ(DrainBatches(codec, batch, accept, &writes), expected);
            if (accept == 1 << 20 && batch == TcpStreamCoDec::SendBatchBytes) {
                // This holds only while SendBatchBytes is at least as large as the whole stream,
                // so lowering that constant or adding payloads can break it.
                EXPECT_EQ(writes, 1) << "every queued frame in one write";
            }
        }
    }
}

TEST(TcpStreamCoDecReceive, TwoFramesInOneReadYieldTwoPayloadsInOrder) {
    TcpStreamCoDec codec;
    const Bytes a = Pattern(7, 1), b = Pattern(3, 2);
    const Bytes wire = Concat({Frame(a), Frame(b)});
    ASSERT_TRUE(codec.Decode(wire, static_cast<int>(wire.size())));
    EXPECT_EQ(codec.ReceivedCount(), 2u);
    EXPECT_EQ(DrainReceived(codec), (std::vector<Bytes>{a, b}));
    EXPECT_EQ(codec.CurSplitPos(), 0);
    EXPECT_FALSE(codec.GetReceivedObject());
}

TEST(TcpStreamCoDecReceive, ThreeFramesInOneReadWithOnlyPartOfTheBufferValid) {
    TcpStreamCoDec codec;
    const Bytes a = Pattern(1, 1), b = Pattern(0), c = Pattern(40, 3);
    Bytes buffer = Concat({Frame(a), Frame(b), Frame(c)});
    const int valid = static_cast<int>(buffer.size());
    // Only the first 5 + 4 + 44 = 53 bytes count. If the decoder went by the vector's size, it
    // would read the filler 0xEE bytes as another frame length.
    buffer.resize(1024, 0xEE);  // the read buffer is bigger than what was read
    ASSERT_TRUE(codec.Decode(buffer, valid));
    EXPECT_EQ(DrainReceived(codec), (std::vector<Bytes>{a, b, c}));
    EXPECT_EQ(codec.CurSplitPos(), 0);
}

TEST(TcpStreamCoDecReceive, OneBytePerReadYieldsThePayloadExactlyAtTheLastByte) {
    TcpStreamCoDec codec;
    const Bytes payload = Pattern(20, 7);
    const Bytes wire = Frame(payload);
    for (std::size_t i = 0; i < wire.size(); ++i) {
        ASSERT_TRUE(codec.Decode(&wire[i], 1));
        if (i + 1 < wire.size()) {
            ASSERT_EQ(codec.ReceivedCount(), 0u) << "payload appeared after byte " << i;
            // Length bytes are held like payload bytes, so the split position equals the total
            // received so far, until byte 24 completes the frame and it returns to 0.
            EXPECT_EQ(codec.CurSplitPos(), static_cast<int>(i + 1));
        }
    }
    EXPECT_EQ(DrainReceived(codec), (std::vector<Bytes>{payload}));
    EXPECT_EQ(codec.CurSplitPos(), 0);
}

TEST(TcpStreamCoDecReceive, ReadThatStartsTheNextFrameLeavesItAtTheFront) {
    TcpStreamCoDec codec;
    const Bytes a = Pattern(10, 1), b = Pattern(10, 2);
    const Bytes fb = Frame(b);
    // All of frame a, then the length and two payload bytes of frame b.
    Bytes read = Frame(a);
    read.insert(read.end(), fb.begin(), fb.begin() + 6);
    ASSERT_TRUE(codec.Decode(read, static_cast<int>(read.size())));
    EXPECT_EQ(DrainReceived(codec), (std::vector<Bytes>{a}));
    ASSERT_EQ(codec.CurSplitPos(), 6);
    EXPECT_EQ(Bytes(codec.SplitData(), codec.SplitData() + 6), Bytes(fb.begin(), fb.begin() + 6));

    // The rest, split inside nothing in particular.
    ASSERT_TRUE(codec.Decode(fb.data() + 6, static_cast<int>(fb.size()) - 6));
    EXPECT_EQ(DrainReceived(codec), (std::vector<Bytes>{b}));
}

TEST(TcpStreamCoDecReceive, SplitInsideTheLengthIsHeldSilently) {
    TcpStreamCoDec codec;
    const Bytes payload = Pattern(300, 4);
    const Bytes wire = Frame(payload);
    // One codec serves all three cuts, so each round also relies on the previous one having left
    // no bytes behind.
    for (int cut : {1, 2, 3}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(codec.Decode(wire.data(), cut));
        EXPECT_EQ(codec.ReceivedCount(), 0u);
        ASSERT_TRUE(codec.Decode(wire.data() + cut, static_cast<int>(wire.size()) - cut));
        EXPECT_EQ(DrainReceived(codec), (std::vector<Bytes>{payload}));
    }
}

TEST(TcpStreamCoDecReceive, LargePayloadGrowsTheSplitBufferOnlyForWhatIsHeld) {
    TcpStreamCoDec codec;
    EXPECT_EQ(codec.SplitBufferSize(), 1024);
    const Bytes payload = Pattern(3000, 11);
    const Bytes wire = Frame(payload);  // 3004 bytes, read 1024 at a time
    std::vector<int> sizes;
    // The reads are 1024, 1024 and 956 bytes. The first fits the initial buffer and the second
    // doubles what is held to 2048.
    for (std::size_t off = 0; off < wire.size(); off += 1024) {
        int n = static_cast<int>(std::min<std::size_t>(1024, wire.size() - off));
        ASSERT_TRUE(codec.Decode(wire.data() + off, n));
        sizes.push_back(codec.SplitBufferSize());
    }
    // The third read completes the frame from the read itself, so it is never held whole.
    EXPECT_EQ(sizes, (std::vector<int>{1024, 2048, 2048}));
    EXPECT_EQ(DrainReceived(codec), (std::vector<Bytes>{payload}));

    // Kept for the connection's lifetime: small frames afterwards do not shrink it.
    const Bytes small = Frame(Pattern(2));
    ASSERT_TRUE(codec.Decode(small, static_cast<int>(small.size())));
    EXPECT_EQ(codec.SplitBufferSize(), 2048);
}

TEST(TcpStreamCoDecReceive, HugeFrameInSmallReadsGrowsInFewStepsAndNeverPastItsSize) {
    TcpStreamCoDec codec;
    const Bytes payload = Pattern(64 * 1024, 3);
    // The stream is 65540 + 14 = 65554 bytes. After 64 full reads 65536 bytes are held, and the
    // last read of 18 brings the final 4 of the large frame plus the whole small one.
    const Bytes wire = Concat({Frame(payload), Frame(Pattern(10))});
    std::vector<int> sizes{codec.SplitBufferSize()};
    for (std::size_t off = 0; off < wire.size(); off += 1024) {
        int n = static_cast<int>(std::min<std::size_t>(1024, wire.size() - off));
        ASSERT_TRUE(codec.Decode(wire.data() + off, n));
        if (codec.SplitBufferSize() != sizes.back()) sizes.push_back(codec.SplitBufferSize());
    }
    // Doubling, but never past the frame's end (65540): a handful of copies instead of one per
    // read. The last read completes the frame and carries the small one, both cut from the
    // read itself.
    EXPECT_EQ(sizes, (std::vector<int>{1024, 2048, 4096, 8192, 16384, 32768, 65536}));
    EXPECT_EQ(codec.CurSplitPos(), 0);
    auto got = DrainReceived(codec);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0] == payload);
}

TEST(TcpStreamCoDecReceive, EmptyFramesAndEmptyReads) {
    TcpStreamCoDec codec;
    // A null pointer is accepted when the length is 0.
    ASSERT_TRUE(codec.Decode(nullptr, 0));
    EXPECT_EQ(codec.ReceivedCount(), 0u);

    MsgCoDec msg;
    const Bytes four = Frame(msg.Encode(55, MsgType::NOTICE, 0, Bytes{}));
    const Bytes zero = Frame(Bytes{});
    ASSERT_EQ(four.size(), 8u);
    const Bytes wire = Concat({four, zero});
    ASSERT_TRUE(codec.Decode(wire, static_cast<int>(wire.size())));

    auto withId = codec.GetReceivedObject();
    ASSERT_TRUE(withId);
    shell::MsgObject m = msg.Decode(*withId);
    EXPECT_EQ(m.MsgID, 55);
    EXPECT_TRUE(m.RawContent.empty());

    // An empty payload is delivered as a real object, distinct from having nothing to deliver.
    // Refusing it is left to the message layer, which needs at least the id bytes.
    auto empty = codec.GetReceivedObject();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_THROW(msg.Decode(*empty), std::invalid_argument);
}

TEST(TcpStreamCoDecReceive, ReceiveLengthOutsideTheBufferIsAProgrammingError) {
    TcpStreamCoDec codec;
    Bytes buf(8);
    // Bad arguments from the caller throw, whereas bad data in the stream makes Decode return
    // false. The pointer overload has no buffer size to compare with, so only the negative length
    // is tried on it.
    EXPECT_THROW((void)codec.Decode(buf, 9), std::out_of_range);
    EXPECT_THROW((void)codec.Decode(buf, -1), std::out_of_range);
    EXPECT_THROW((void)codec.Decode(buf.data(), -1), std::out_of_range);
}

// Pairs the length as sent, unsigned, with the value the codec should report. Lengths are read as
// signed 32-bit numbers, so 0xFFFFFFFF comes back as -1.
struct BadLengthCase {
    const char* name;
    std::uint32_t length;
    std::int64_t reported;
};

TEST(TcpStreamCoDecReceive, OutOfRangeFrameLengthIsAnErrorWithNothingAllocated) {
    constexpr int kMax = 100;
    const BadLengthCase cases[] = {
        {"minus one", 0xFFFFFFFFu, -1},
        {"most negative", 0x80000000u, -2147483648LL},
        {"one over the maximum", kMax + 1, kMax + 1},
        {"largest positive", 0x7FFFFFFFu, 2147483647LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TcpStreamCoDec codec(kMax);
        const Bytes good = Pattern(5, 1);
        // A good frame, then the bad length split over two reads, then some of "its" body.
        Bytes first = Frame(good);
        const Bytes h = Header(c.length);
        first.insert(first.end(), h.begin(), h.begin() + 2);
        // This read holds the 9-byte good frame and two bytes of the bad length. Two bytes can't
        // be judged yet, so Decode still succeeds.
        ASSERT_TRUE(codec.Decode(first, static_cast<int>(first.size())));
        Bytes second(h.begin() + 2, h.end());
        second.resize(200, 0x55);
        EXPECT_FALSE(codec.Decode(second, static_cast<int>(second.size())));
        EXPECT_TRUE(codec.HasFailed());
        EXPECT_EQ(codec.InvalidFrameLength(), c.reported);
        EXPECT_EQ(codec.CurSplitPos(), 0);
        EXPECT_EQ(codec.SplitBufferSize(), 1024);  // nothing was sized by the bad length

        // The stream is not trusted any more, even for a well-formed frame.
        const Bytes later = Frame(Pattern(3));
        // The failure is permanent for this codec: later input is refused and not buffered, but
        // payloads already queued can still be taken out.
        EXPECT_FALSE(codec.Decode(later, static_cast<int>(later.size())));
        EXPECT_EQ(codec.CurSplitPos(), 0);
        // What was complete before the bad frame is still there.
        EXPECT_EQ(DrainReceived(codec), (std::vector<Bytes>{good}));
    }
}

TEST(TcpStreamCoDecReceive, FrameOfExactlyTheMaximumIsAccepted) {
    TcpStreamCoDec codec(100);
    // The limit applies to the payload alone; the frame on the wire is 104 bytes and still passes.
    const Bytes payload = Pattern(100, 8);
    const Bytes wire = Frame(payload);
    ASSERT_TRUE(codec.Decode(wire, static_cast<int>(wire.size())));
    EXPECT_EQ(DrainReceived(codec), (std::vector<Bytes>{payload}));
    EXPECT_EQ(TcpStreamCoDec().MaxFrameSize(), 16 * 1024 * 1024);
}

TEST(TcpStreamCoDecReceive, ArbitrarySplitsYieldTheSamePayloads) {
    for (std::uint32_t seed : {1u, 2u, 3u, 42u, 1234u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::vector<Bytes> payloads;
        Bytes wire;
        for (int i = 0; i < 60; ++i) {
            std::size_t n =
                std::uniform_int_distribution<std::size_t>(0, i % 10 == 0 ? 5000 : 64)(rng);
            payloads.push_back(Pattern(n, static_cast<std::uint8_t>(i)));
            Bytes f = Frame(payloads.back());
            wire.insert(wire.end(), f.begin(), f.end());
        }
        TcpStreamCoDec codec;
        std::vector<Bytes> got;
        std::size_t off = 0;
        while (off < wire.size()) {
            std::size_t n = std::min<std::size_t>(
                std::uniform_int_distribution<std::size_t>(0, 1500)(rng), wire.size() - off);
            ASSERT_TRUE(codec.Decode(wire.data() + off, static_cast<int>(n)));
            off += n;
            for (auto& p : DrainReceived(codec)) got.push_back(std::move(p));
        }
        EXPECT_EQ(got.size(), payloads.size());
        EXPECT_TRUE(got == payloads);
        EXPECT_EQ(codec.CurSplitPos(), 0);
    }
}

TEST(TcpStreamCoDec, MemMoveShiftsOverlappingBytesTowardsTheFront) {
    std::uint8_t buf[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The arguments are buffer, source offset, target offset and count. Source 3 to 9 and target 0
    // to 6 overlap, so the bytes must be moved without overwriting any not yet copied.
    TcpStreamCoDec::MemMove(buf, 3, 0, 7);
    EXPECT_EQ(Bytes(buf, buf + 7), (Bytes{3, 4, 5, 6, 7, 8, 9}));
    TcpStreamCoDec::MemMove(buf, 0, 0, 0);
    EXPECT_EQ(buf[0], 3);
}

TEST(TcpStreamCoDec, EncodeStreamWritesLengthAndPayloadAndReturnsFrameSize) {
    TcpStreamCoDec codec;
    EXPECT_EQ(codec.encodeStream(Bytes{}), 4);
    const Bytes p = Pattern(9);
    EXPECT_EQ(codec.encodeStream(p), 13);
    // encodeStream returns the full frame size, 9 + 4 = 13, but the pending count stays 0, since
    // bytes become pending through the queue and the GetSending calls.
    EXPECT_EQ(codec.LeftSendingBytes(), 0);  // framing alone does not start a send
}

}  // namespace
