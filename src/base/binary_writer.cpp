/*
 * Appends values to data_ most significant byte first, so BinaryReader can read them back in the
 * same order.
 */
#include "base/binary_writer.h"

#include <bit>
#include <limits>
#include <stdexcept>

namespace base {

void BinaryWriter::WriteBigEndian(std::uint64_t v, std::size_t width) {
    // The index is tested before it is decremented, so the unsigned counter stops after 0: 0x0102
    // with width 2 appends 0x01, then 0x02.
    for (std::size_t i = width; i-- > 0;) data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void BinaryWriter::WriteFloat(float v) {
    WriteUInt32(std::bit_cast<std::uint32_t>(v));
}
void BinaryWriter::WriteDouble(double v) {
    WriteUInt64(std::bit_cast<std::uint64_t>(v));
}

void BinaryWriter::WriteCString(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        throw std::invalid_argument("a zero-terminated string cannot hold a 0 byte");
    }
    WriteBytes(AsBytes(text));
    WriteUInt8(0);
}

void BinaryWriter::WritePrefixedString(std::string_view text) {
    // Checked before the prefix goes out, so a throw leaves the buffer unchanged.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("string too long for a 32-bit length prefix");
    }
    WriteUInt32(static_cast<std::uint32_t>(text.size()));
    WriteBytes(AsBytes(text));
}

}  // namespace base
