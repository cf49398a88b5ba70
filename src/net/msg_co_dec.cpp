/*
 * Converts both ways without keeping any state: the vector overloads forward to the pointer ones,
 * which do the work. The body is copied in each direction, so no result refers to the caller's
 * buffer.
 */
#include "net/msg_co_dec.h"

#include <stdexcept>
#include <string>

namespace shell {

std::vector<std::uint8_t> MsgCoDec::Encode(int id, MsgType type, int tid,
                                           const std::vector<std::uint8_t>& message) const {
    return Encode(id, type, tid, message.data(), message.size());
}

std::vector<std::uint8_t> MsgCoDec::Encode(int id, MsgType, int, const std::uint8_t* message,
                                           std::size_t length) const {
    std::vector<std::uint8_t> out;
    out.reserve(MSG_ID_LEN + length);
    // The shifts work on an unsigned copy so that negative ids are cut into bytes predictably; id
    // 258 goes out as 00 00 01 02.
    const auto u = static_cast<std::uint32_t>(id);
    out.push_back(static_cast<std::uint8_t>(u >> 24));
    out.push_back(static_cast<std::uint8_t>(u >> 16));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
    out.push_back(static_cast<std::uint8_t>(u));
    if (length > 0) out.insert(out.end(), message, message + length);
    return out;
}

MsgObject MsgCoDec::Decode(const std::vector<std::uint8_t>& recvBuffer) const {
    return Decode(recvBuffer.data(), recvBuffer.size());
}

MsgObject MsgCoDec::Decode(const std::uint8_t* data, std::size_t length) const {
    // Has to come first, because the four id bytes are read below without another bounds check.
    // Exactly four bytes pass and give an empty RawContent.
    if (length < static_cast<std::size_t>(MSG_ID_LEN)) {
        throw std::invalid_argument("message payload of " + std::to_string(length) +
                                    " bytes is shorter than its id");
    }
    MsgObject msg;
    msg.Type = MsgType::NOTICE;
    const std::uint32_t u = (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
                            (std::uint32_t{data[2]} << 8) | std::uint32_t{data[3]};
    msg.MsgID = static_cast<int>(u);
    msg.RawContent.assign(data + MSG_ID_LEN, data + length);
    return msg;
}

}  // namespace shell
