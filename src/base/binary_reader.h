#pragma once
// Big-endian reader over bytes in memory: the scripts' binary records and typed message bodies.
// Reading past the end throws EndOfStreamError and leaves the position where it was, so a
// caller that catches it can still inspect or skip what is left.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/bytes.h"

namespace base {

class EndOfStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class BinaryReader {
  public:
    // Reads borrowed bytes, which must outlive the reader.
    explicit BinaryReader(ByteView data) : data_(data) {}
    // Reads bytes of its own.
    explicit BinaryReader(Bytes data) : owned_(std::move(data)), data_(owned_) {}
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;
    BinaryReader(BinaryReader&& o) noexcept;
    BinaryReader& operator=(BinaryReader&& o) noexcept;

    std::int8_t ReadInt8() { return static_cast<std::int8_t>(ReadUInt8()); }
    std::uint8_t ReadUInt8();
    std::uint8_t ReadByte() { return ReadUInt8(); }
    std::int16_t ReadInt16() { return static_cast<std::int16_t>(ReadUInt16()); }
    std::uint16_t ReadUInt16() { return static_cast<std::uint16_t>(ReadBigEndian(2)); }
    std::int32_t ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }
    std::uint32_t ReadUInt32() { return static_cast<std::uint32_t>(ReadBigEndian(4)); }
    std::int64_t ReadInt64() { return static_cast<std::int64_t>(ReadUInt64()); }
    std::uint64_t ReadUInt64() { return ReadBigEndian(8); }
    float ReadFloat();
    double ReadDouble();
    // One byte: 0 is false, anything else true.
    bool ReadBool() { return ReadUInt8() != 0; }
    Bytes ReadBytes(std::size_t count);
    // The bytes up to the next 0 byte, which is consumed and not returned. Without one before
    // the end of the data this throws, and nothing is consumed.
    std::string ReadCString();
    // A string preceded by its byte count as a big-endian 32-bit unsigned integer.
    std::string ReadPrefixedString();

    // Moves the position by `offset` bytes (negative moves back). Before the start is an error
    // (std::out_of_range, position unchanged); past the end is allowed, as with a memory stream,
    // and the next read fails.
    void Seek(std::int64_t offset);
    void SetPosition(std::size_t position);

    std::size_t Position() const { return pos_; }
    std::size_t Size() const { return data_.size(); }
    std::size_t Remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
    bool AtEnd() const { return Remaining() == 0; }

  private:
    void Require(std::size_t count) const;
    std::uint64_t ReadBigEndian(std::size_t width);

    Bytes owned_;
    ByteView data_;
    std::size_t pos_ = 0;
};

}  // namespace base
