#pragma once
// The frame typed binary requests derive from: user and session ids plus the two writing
// helpers they share.

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "net/http/i_request.h"

namespace shell {

class BaseRequest : public IRequest {
  public:
    int GetReqType() override { return 0; }
    void WriteData(base::BinaryWriter& protocal) override;

    // Appends the bytes to the stream.
    static void WriteBytesToMS(base::Bytes& stream, base::ByteView bytes);
    // The text's UTF-8 bytes and one zero byte (std::invalid_argument for a text holding one).
    static void WriteString(base::BinaryWriter& writer, std::string_view text);

    std::int64_t _userId = 0;
    std::int64_t _sessionId = 0;
};

}  // namespace shell
