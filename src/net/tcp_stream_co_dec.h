#pragma once
// Cuts the game server's byte stream into frames (a 4-byte big-endian length, then that many
// payload bytes) and frames outgoing payloads one at a time. One codec per connection.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace shell {

class TcpStreamCoDec {
  public:
    static constexpr int msgLengthSize = 4;
    static constexpr int InitialBufferSize = 1024;
    // Frames longer than this are refused: the server never sends them, and honouring a
    // corrupt length would make us buffer whatever follows without bound.
    static constexpr int DefaultMaxFrameSize = 16 * 1024 * 1024;
    // How many bytes of whole frames GetSendingBatch gathers for one write.
    static constexpr int SendBatchBytes = 256 * 1024;

    explicit TcpStreamCoDec(int maxFrameSize = DefaultMaxFrameSize);

    // Queues one outgoing payload; it is framed when the frame before it has been sent.
    // Throws std::length_error for a payload whose length does not fit the 32-bit prefix.
    void Encode(std::vector<std::uint8_t> data);
    // The unsent bytes of the frame being sent and how many there are (0 = nothing to send);
    // frames the next queued payload when no frame is in progress. The pointer stays valid
    // until the next call on the codec.
    int GetSendingBytes(const std::uint8_t*& bytes);
    // The unsent bytes as one run for a single write: what is left of the frames in progress,
    // followed by as many queued payloads, framed in order, as fit in `maxBytes` (always at
    // least one when nothing is in progress). Frames keep their order and never interleave; a
    // partial write leaves the rest at the front of the next run. Many small messages thus
    // leave in a few writes instead of one write each. The pointer stays valid until the next
    // call on the codec.
    int GetSendingBatch(const std::uint8_t*& bytes, int maxBytes = SendBatchBytes);
    // `len` bytes from the front of the unsent bytes were written.
    void FinishSendingBytes(int len);

    // Takes `recvLen` newly read bytes from the front of `recvBuffer` and queues every frame
    // they complete. The split buffer grows only when the held bytes do not fit, never past
    // what the held bytes or the frame in progress need, and never shrinks. Returns false when a
    // frame length is negative or above the maximum: the stream cannot be trusted any more, so the
    // held bytes are dropped, nothing is allocated for that frame, and every later call returns
    // false too. Payloads completed before the bad frame stay queued.
    [[nodiscard]] bool Decode(const std::uint8_t* recvBuffer, int recvLen);
    [[nodiscard]] bool Decode(const std::vector<std::uint8_t>& recvBuffer, int recvLen);
    // The oldest complete incoming payload, or none.
    std::optional<std::vector<std::uint8_t>> GetReceivedObject();

    // Frames `data` into the send buffer (growing it to exactly the frame's size when too
    // short); returns the frame's size.
    int encodeStream(const std::vector<std::uint8_t>& data);
    // Moves `len` bytes within `buff` from `sourceIndex` to `destIndex` (overlap allowed).
    static void MemMove(std::uint8_t* buff, int sourceIndex, int destIndex, int len);

    bool HasFailed() const { return failed_; }
    // The offending length after Decode returned false.
    std::int64_t InvalidFrameLength() const { return invalidFrameLength_; }
    int MaxFrameSize() const { return maxFrameSize_; }

    // Buffer state, for tests and diagnostics.
    int SplitBufferSize() const { return _splitBuffSize; }
    int CurSplitPos() const { return _curSplitPos; }
    const std::uint8_t* SplitData() const { return _splitBuff.get(); }
    int SendingBufferSize() const { return _sendingBytesSize; }
    int LeftSendingBytes() const { return _leftSendingBytes; }
    std::size_t ReceivedCount() const { return _recvMsg.size(); }
    std::size_t QueuedSendCount() const { return _sendMsg.size(); }

  private:
    // Size of the frame at the front of the held bytes once its length is known and valid
    // (the length may straddle the held bytes and the new ones), else -1.
    std::int64_t PendingFrameEnd(const std::uint8_t* recvBuffer, int recvLen) const;
    // Marks the stream as failed on a bad frame length; returns false.
    bool Fail(std::int64_t frameLength);
    // Appends the incomplete rest of a read to the held bytes, growing the split buffer.
    bool Hold(const std::uint8_t* bytes, int len);

    int maxFrameSize_;
    // Raw arrays so that growing to an exact size never over-allocates or zero-fills.
    std::unique_ptr<std::uint8_t[]> _splitBuff;
    int _splitBuffSize;
    int _curSplitPos = 0;
    std::deque<std::vector<std::uint8_t>> _recvMsg;
    std::deque<std::vector<std::uint8_t>> _sendMsg;
    std::unique_ptr<std::uint8_t[]> _sendingBytes;
    int _sendingBytesSize;
    int _leftSendingBytes = 0;
    int _sendOffset = 0;  // where the unsent bytes of the current frame start
    bool failed_ = false;
    std::int64_t invalidFrameLength_ = 0;
};

}  // namespace shell
