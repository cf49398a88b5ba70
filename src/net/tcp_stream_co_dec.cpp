/*
 * Turns payloads into length-prefixed frames for sending and cuts received bytes back into
 * payloads; the two directions share no buffers. To send, Encode queues a payload, GetSendingBytes
 * or GetSendingBatch lays frames into _sendingBytes, and the caller reports what it wrote through
 * FinishSendingBytes. The unsent run is the _leftSendingBytes bytes starting at _sendOffset. To
 * receive, Decode queues complete payloads for GetReceivedObject and lets Hold keep an incomplete
 * tail, whose size is _curSplitPos. Nothing here locks, so the caller must not run calls on one
 * codec at the same time.
 */
#include "net/tcp_stream_co_dec.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace shell {

namespace {

// Each byte is widened to unsigned before its shift, so a high top byte never shifts into a sign
// bit. Bytes 00 00 01 2C give 300; FF FF FF FF gives -1, which Decode refuses as a negative
// length.
std::int32_t ReadBigEndian32(const std::uint8_t* p) {
    const std::uint32_t u = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                            (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    return static_cast<std::int32_t>(u);
}

void WriteBigEndian32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

// The upper clamp leaves room for the prefix, so a length that passes the maximum can have
// msgLengthSize added without overflowing int. A negative maximum becomes 0, which admits only
// empty frames.
TcpStreamCoDec::TcpStreamCoDec(int maxFrameSize)
    : maxFrameSize_(std::clamp(maxFrameSize, 0, std::numeric_limits<int>::max() - msgLengthSize)),
      _splitBuff(std::make_unique_for_overwrite<std::uint8_t[]>(InitialBufferSize)),
      _splitBuffSize(InitialBufferSize),
      _sendingBytes(std::make_unique_for_overwrite<std::uint8_t[]>(InitialBufferSize)),
      _sendingBytesSize(InitialBufferSize) {}

void TcpStreamCoDec::Encode(std::vector<std::uint8_t> data) {
    // Frame sizes are kept as int, so the payload and its prefix together must not exceed INT_MAX.
    // maxFrameSize_ is not applied here; it limits incoming frames only.
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - msgLengthSize)) {
        throw std::length_error("payload of " + std::to_string(data.size()) +
                                " bytes does not fit a frame");
    }
    _sendMsg.push_back(std::move(data));
}

int TcpStreamCoDec::GetSendingBytes(const std::uint8_t*& bytes) {
    // Framing waits until nothing is left, because encodeStream writes from the start of the
    // buffer. Calling again before FinishSendingBytes hands out the same bytes.
    if (_leftSendingBytes == 0 && !_sendMsg.empty()) {
        std::vector<std::uint8_t> data = std::move(_sendMsg.front());
        _sendMsg.pop_front();
        _leftSendingBytes = encodeStream(data);
    }
    bytes = _sendingBytes.get() + _sendOffset;
    return _leftSendingBytes;
}

// Works in two passes: first it counts the queued frames that fit, then it makes room once and
// copies them. With nothing left, maxBytes 100 and three payloads of 40 bytes, the totals run 44,
// 88, 132, so two frames go out as 88 bytes.
int TcpStreamCoDec::GetSendingBatch(const std::uint8_t*& bytes, int maxBytes) {
    // A leftover of maxBytes or more is returned as it is, and with a maxBytes of zero or less no
    // queued payload is framed.
    if (!_sendMsg.empty() && _leftSendingBytes < maxBytes) {
        // How many queued frames fit behind what is left; the first one always does when
        // nothing is left (a frame larger than a batch goes alone).
        std::int64_t total = _leftSendingBytes;
        std::size_t take = 0;
        for (const std::vector<std::uint8_t>& p : _sendMsg) {
            const std::int64_t frame = static_cast<std::int64_t>(p.size()) + msgLengthSize;
            if (total > 0 && total + frame > maxBytes) break;
            total += frame;
            ++take;
        }
        if (take > 0) {
            const auto size = static_cast<std::size_t>(total);
            // Both branches bring the unsent rest to the start of the buffer before new frames are
            // written behind it; that is what makes resetting _sendOffset correct. If the rest
            // stayed at its offset, the new frames could overwrite it or run past the end.
            if (static_cast<std::size_t>(_sendingBytesSize) < size) {
                auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(size);
                if (_leftSendingBytes > 0)
                    std::memcpy(grown.get(), _sendingBytes.get() + _sendOffset,
                                static_cast<std::size_t>(_leftSendingBytes));
                _sendingBytes = std::move(grown);
                _sendingBytesSize = static_cast<int>(size);
            } else if (_sendOffset > 0 && _leftSendingBytes > 0) {
                MemMove(_sendingBytes.get(), _sendOffset, 0, _leftSendingBytes);
            }
            _sendOffset = 0;
            std::uint8_t* out = _sendingBytes.get() + _leftSendingBytes;
            for (std::size_t i = 0; i < take; ++i) {
                const std::vector<std::uint8_t>& p = _sendMsg.front();
                WriteBigEndian32(out, static_cast<std::uint32_t>(p.size()));
                if (!p.empty()) std::memcpy(out + msgLengthSize, p.data(), p.size());
                out += msgLengthSize + p.size();
                _sendMsg.pop_front();
            }
            _leftSendingBytes = static_cast<int>(total);
        }
    }
    bytes = _sendingBytes.get() + _sendOffset;
    return _leftSendingBytes;
}

void TcpStreamCoDec::FinishSendingBytes(int len) {
    if (len <= 0) return;
    // Capping at what is left keeps the count from going negative. After 30 of 88 bytes are
    // written, 58 remain at offset 30; once those are written too, the offset returns to 0, where
    // encodeStream expects to start.
    len = std::min(len, _leftSendingBytes);
    _leftSendingBytes -= len;
    // The unsent rest is handed out from where it lies instead of being moved to the front,
    // so writing a large frame in small pieces stays linear in its size.
    _sendOffset = _leftSendingBytes > 0 ? _sendOffset + len : 0;
}

// Overwrites the buffer from its start, so it may run only when no bytes are unsent; for the same
// reason growing copies nothing over. The caller must store the result in _leftSendingBytes. A
// 3-byte payload becomes 00 00 00 03 plus its bytes, and 7 is returned.
int TcpStreamCoDec::encodeStream(const std::vector<std::uint8_t>& data) {
    const int n = static_cast<int>(data.size());
    const int frameSize = n + msgLengthSize;
    if (_sendingBytesSize < frameSize) {
        _sendingBytes =
            std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(frameSize));
        _sendingBytesSize = frameSize;
    }
    WriteBigEndian32(_sendingBytes.get(), static_cast<std::uint32_t>(n));
    if (n > 0)
        std::memcpy(_sendingBytes.get() + msgLengthSize, data.data(), static_cast<std::size_t>(n));
    return frameSize;
}

bool TcpStreamCoDec::Decode(const std::vector<std::uint8_t>& recvBuffer, int recvLen) {
    if (recvLen < 0 || static_cast<std::size_t>(recvLen) > recvBuffer.size()) {
        throw std::out_of_range("receive length " + std::to_string(recvLen) +
                                " outside a buffer of " + std::to_string(recvBuffer.size()) +
                                " bytes");
    }
    return Decode(recvBuffer.data(), recvLen);
}

// Between calls the held bytes are less than one whole frame and begin at its length prefix. The
// first part finishes that frame, the loop cuts whole frames straight from the read, and the tail
// is held for the next call.
bool TcpStreamCoDec::Decode(const std::uint8_t* recvBuffer, int recvLen) {
    if (recvLen < 0) throw std::out_of_range("negative receive length");
    if (failed_) return false;
    if (recvLen == 0) return true;

    const std::uint8_t* p = recvBuffer;
    int left = recvLen;
    if (_curSplitPos > 0) {
        // A frame is in progress: complete it from the front of the new bytes. Only what stays
        // incomplete is held, so the bytes of a frame are copied into the split buffer at most
        // once and the frames after it are cut straight from the read.
        if (_curSplitPos < msgLengthSize) {
            // Only the missing prefix bytes are taken, so the length can be read from one place.
            // They always fit, since the split buffer starts at InitialBufferSize and never
            // shrinks.
            const int take = std::min(msgLengthSize - _curSplitPos, left);
            std::memcpy(_splitBuff.get() + _curSplitPos, p, static_cast<std::size_t>(take));
            _curSplitPos += take;
            p += take;
            left -= take;
            if (_curSplitPos < msgLengthSize) return true;
        }
        const std::int32_t n = ReadBigEndian32(_splitBuff.get());
        if (n < 0 || n > maxFrameSize_) return Fail(n);
        // For a 10-byte payload with 6 bytes held (the prefix and 2 of payload), 8 more are
        // wanted. A read of 5 is held; a read of 20 completes the frame and leaves 12 for the
        // loop. An empty frame whose prefix has just been completed wants 0 and is queued at once.
        const int want = msgLengthSize + n - _curSplitPos;
        if (left < want) return Hold(p, left);
        const std::uint8_t* held = _splitBuff.get() + msgLengthSize;
        std::vector<std::uint8_t> payload;
        payload.reserve(static_cast<std::size_t>(n));
        payload.insert(payload.end(), held, held + (_curSplitPos - msgLengthSize));
        payload.insert(payload.end(), p, p + want);
        _recvMsg.push_back(std::move(payload));
        // Must be cleared before the loop, because Hold appends at this position and the next tail
        // has to start at the front.
        _curSplitPos = 0;
        p += want;
        left -= want;
    }
    while (left >= msgLengthSize) {
        const std::int32_t n = ReadBigEndian32(p);
        // The length is checked before asking whether the payload has arrived, so a bad one fails
        // at once instead of waiting for more bytes.
        if (n < 0 || n > maxFrameSize_) return Fail(n);
        if (left - msgLengthSize < n) break;
        const std::uint8_t* payload = p + msgLengthSize;
        // The payload is copied out, so the caller may reuse its read buffer once Decode returns.
        _recvMsg.emplace_back(payload, payload + n);
        p += msgLengthSize + n;
        left -= msgLengthSize + n;
    }
    return left > 0 ? Hold(p, left) : true;
}

// Nothing resets failed_, so a codec that has failed cannot be used for another stream.
bool TcpStreamCoDec::Fail(std::int64_t frameLength) {
    failed_ = true;
    invalidFrameLength_ = frameLength;
    _curSplitPos = 0;
    return false;
}

// Expects a tail that does not complete a frame; Decode has already checked the length if the
// whole prefix is there.
bool TcpStreamCoDec::Hold(const std::uint8_t* bytes, int len) {
    const std::int64_t needed = std::int64_t{_curSplitPos} + len;
    if (needed > std::numeric_limits<int>::max()) {
        // Only reachable with a maximum frame size near 2 GiB; refuse rather than overflow.
        return Fail(needed - msgLengthSize);
    }
    if (needed > _splitBuffSize) {
        std::int64_t newSize = needed;
        // Growing to exactly what is held would copy a large frame read in small pieces over
        // and over (quadratic in its size). Doubling, but never past the end of the frame in
        // progress, keeps that linear and still ends at the frame's exact size.
        const std::int64_t frameEnd = PendingFrameEnd(bytes, len);
        // With a 1024-byte buffer, 1460 bytes needed and a frame ending at 100004, the new size is
        // 2048. Growing later from 65536, doubling would give 131072 and is cut to 100004. A
        // single large read can need more than double, hence the outer max.
        if (frameEnd > needed)
            newSize = std::max(needed,
                               std::min<std::int64_t>(std::int64_t{_splitBuffSize} * 2, frameEnd));
        auto grown =
            std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(newSize));
        if (_curSplitPos > 0)
            std::memcpy(grown.get(), _splitBuff.get(), static_cast<std::size_t>(_curSplitPos));
        _splitBuff = std::move(grown);
        _splitBuffSize = static_cast<int>(newSize);
    }
    std::memcpy(_splitBuff.get() + _curSplitPos, bytes, static_cast<std::size_t>(len));
    _curSplitPos += len;
    return true;
}

std::int64_t TcpStreamCoDec::PendingFrameEnd(const std::uint8_t* recvBuffer, int recvLen) const {
    if (std::int64_t{_curSplitPos} + recvLen < msgLengthSize) return -1;
    std::uint8_t header[msgLengthSize];
    // Index i runs across the held bytes first and then the new ones, as if they were already
    // joined.
    for (int i = 0; i < msgLengthSize; ++i)
        header[i] = i < _curSplitPos ? _splitBuff[i] : recvBuffer[i - _curSplitPos];
    const std::int32_t n = ReadBigEndian32(header);
    if (n < 0 || n > maxFrameSize_) return -1;  // reported by the frame loop, nothing grown for it
    return std::int64_t{n} + msgLengthSize;
}

// An empty payload comes back as an empty vector, distinct from nullopt, so callers should test
// the optional and not the size.
std::optional<std::vector<std::uint8_t>> TcpStreamCoDec::GetReceivedObject() {
    if (_recvMsg.empty()) return std::nullopt;
    std::vector<std::uint8_t> data = std::move(_recvMsg.front());
    _recvMsg.pop_front();
    return data;
}

void TcpStreamCoDec::MemMove(std::uint8_t* buff, int sourceIndex, int destIndex, int len) {
    // A negative length would turn into a huge size_t in the cast below.
    if (len <= 0) return;
    std::memmove(buff + destIndex, buff + sourceIndex, static_cast<std::size_t>(len));
}

}  // namespace shell
