#pragma once
// Big-endian writer into a growable memory buffer, the counterpart of BinaryReader.

#include <cstdint>
#include <string_view>

#include "base/bytes.h"

namespace base {

class BinaryWriter {
  public:
    BinaryWriter() = default;

    void WriteInt8(std::int8_t v) { WriteUInt8(static_cast<std::uint8_t>(v)); }
    void WriteUInt8(std::uint8_t v) { data_.push_back(v); }
    void WriteByte(std::uint8_t v) { WriteUInt8(v); }
    void WriteInt16(std::int16_t v) { WriteBigEndian(static_cast<std::uint16_t>(v), 2); }
    void WriteUInt16(std::uint16_t v) { WriteBigEndian(v, 2); }
    void WriteInt32(std::int32_t v) { WriteBigEndian(static_cast<std::uint32_t>(v), 4); }
    void WriteUInt32(std::uint32_t v) { WriteBigEndian(v, 4); }
    void WriteInt64(std::int64_t v) { WriteBigEndian(static_cast<std::uint64_t>(v), 8); }
    void WriteUInt64(std::uint64_t v) { WriteBigEndian(v, 8); }
    void WriteFloat(float v);
    void WriteDouble(double v);
    // One byte, 1 for true and 0 for false.
    void WriteBool(bool v) { WriteUInt8(v ? 1 : 0); }
    void WriteBytes(ByteView bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
    // The text's bytes followed by one 0 byte. A 0 byte inside the text would end it early
    // for the reader, so that is std::invalid_argument.
    void WriteCString(std::string_view text);
    // The byte count as a big-endian 32-bit unsigned integer, then the bytes.
    void WritePrefixedString(std::string_view text);

    std::size_t Size() const { return data_.size(); }
    const Bytes& Data() const { return data_; }
    // Hands over everything written and leaves the writer empty.
    Bytes Take() { return std::move(data_); }
    void Clear() { data_.clear(); }

  private:
    void WriteBigEndian(std::uint64_t v, std::size_t width);

    Bytes data_;
};

}  // namespace base
