#pragma once
// Byte buffers as the whole code base passes them: owned as Bytes, borrowed as ByteView.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string_view AsText(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline Bytes ToBytes(std::string_view text) {
    auto v = AsBytes(text);
    return Bytes(v.begin(), v.end());
}
inline std::string ToText(ByteView bytes) {
    return std::string(AsText(bytes));
}

}  // namespace base
