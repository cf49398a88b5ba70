/*
 * Decodes values from a byte span by moving one cursor, pos_, forward. Multi-byte numbers go
 * through ReadBigEndian, and the floating-point reads reinterpret its unsigned result bit for bit.
 * Fixed-size reads call Require before they touch the data, while the string reads have to find
 * their length in the data first. A read that throws leaves pos_ where it was, so callers can
 * catch and go on.
 */
#include "base/binary_reader.h"

#include <bit>
#include <cstring>

#include <fmt/format.h>

namespace base {

BinaryReader::BinaryReader(BinaryReader&& o) noexcept
    : owned_(std::move(o.owned_)), data_(o.data_), pos_(o.pos_) {
    // The emptied source no longer views bytes that this reader may now own and free.
    o.data_ = {};
    o.pos_ = 0;
}

BinaryReader& BinaryReader::operator=(BinaryReader&& o) noexcept {
    if (this != &o) {
        // Moving a vector keeps its buffer, so a view into owned bytes stays valid.
        owned_ = std::move(o.owned_);
        data_ = o.data_;
        pos_ = o.pos_;
        o.data_ = {};
        o.pos_ = 0;
    }
    return *this;
}

void BinaryReader::Require(std::size_t count) const {
    if (Remaining() < count) {
        throw EndOfStreamError(
            fmt::format("unable to read beyond the end of the stream ({} bytes wanted at "
                        "position {}, {} left)",
                        count, pos_, Remaining()));
    }
}

std::uint64_t BinaryReader::ReadBigEndian(std::size_t width) {
    Require(width);
    std::uint64_t v = 0;
    // Each step shifts the earlier bytes up by eight bits: 0x01 0x02 with width 2 gives 0x01, then
    // 0x0102.
    for (std::size_t i = 0; i < width; ++i) v = (v << 8) | data_[pos_ + i];
    pos_ += width;
    return v;
}

std::uint8_t BinaryReader::ReadUInt8() {
    Require(1);
    return data_[pos_++];
}

float BinaryReader::ReadFloat() {
    return std::bit_cast<float>(ReadUInt32());
}
double BinaryReader::ReadDouble() {
    return std::bit_cast<double>(ReadUInt64());
}

Bytes BinaryReader::ReadBytes(std::size_t count) {
    Require(count);
    Bytes out(data_.begin() + static_cast<std::ptrdiff_t>(pos_),
              data_.begin() + static_cast<std::ptrdiff_t>(pos_ + count));
    pos_ += count;
    return out;
}

std::string BinaryReader::ReadCString() {
    const std::size_t left = Remaining();
    const std::uint8_t* start = data_.data() + pos_;
    const void* zero = left ? std::memchr(start, 0, left) : nullptr;
    // Also reached when a seek has put the position at or past the end.
    if (!zero) {
        throw EndOfStreamError(fmt::format(
            "unable to read beyond the end of the stream (no 0 byte after position {})", pos_));
    }
    const auto len = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - start);
    std::string out(reinterpret_cast<const char*>(start), len);
    pos_ += len + 1;
    return out;
}

std::string BinaryReader::ReadPrefixedString() {
    const std::size_t before = pos_;
    const std::uint32_t len = ReadUInt32();
    if (Remaining() < len) {
        // Steps back over the length so that nothing is consumed. With a length of 10 and 3 bytes
        // after it, Require wants 14 bytes and finds 7.
        pos_ = before;
        Require(std::size_t{4} + len);  // throws, naming the whole record
    }
    std::string out(reinterpret_cast<const char*>(data_.data() + pos_), len);
    pos_ += len;
    return out;
}

void BinaryReader::Seek(std::int64_t offset) {
    const std::int64_t target = static_cast<std::int64_t>(pos_) + offset;
    if (target < 0) {
        throw std::out_of_range(
            fmt::format("seek to {} is before the start of the stream", target));
    }
    pos_ = static_cast<std::size_t>(target);
}

void BinaryReader::SetPosition(std::size_t position) {
    pos_ = position;
}

}  // namespace base
