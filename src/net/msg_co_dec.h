#pragma once
// Turns a frame's payload into a message (big-endian 32-bit id, then the opaque body) and back.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/msg_object.h"

namespace shell {

class MsgCoDec {
  public:
    static constexpr int MSG_ID_LEN = 4;

    // The payload for message `id`: the id big-endian, then `message`. `type` and `tid` are
    // not carried on the wire.
    std::vector<std::uint8_t> Encode(int id, MsgType type, int tid,
                                     const std::vector<std::uint8_t>& message) const;
    std::vector<std::uint8_t> Encode(int id, MsgType type, int tid, const std::uint8_t* message,
                                     std::size_t length) const;

    // Every incoming message is a NOTICE. Throws std::invalid_argument for a payload shorter
    // than the id.
    MsgObject Decode(const std::vector<std::uint8_t>& recvBuffer) const;
    MsgObject Decode(const std::uint8_t* data, std::size_t length) const;
};

}  // namespace shell
