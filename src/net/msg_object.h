#pragma once
// The records a game-server message travels in once its frame has been cut from the stream.

#include <cstdint>
#include <vector>

namespace shell {

enum class MsgType : std::int32_t {
    KCP_KEEPALIVE = 0,
    NOTICE = 3,
    REQUEST = 4,
    RESPONSE = 5,
};

struct MsgObject {
    MsgType Type = MsgType::NOTICE;
    int MsgID = 0;
    std::vector<std::uint8_t> RawContent;
};

struct ResponseMsgObject : MsgObject {
    int RequestID = 0;
};

}  // namespace shell
