#pragma once

// Protocol buffer wire format primitives shared by the encoder and decoder of the pb module.
// Kept inline: they sit on the hot path of every field.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bridge::pbwire {

enum WireType : uint8_t {
    kVarint = 0,
    kFixed64 = 1,
    kLen = 2,
    kStartGroup = 3,
    kEndGroup = 4,
    kFixed32 = 5,
};

inline constexpr int kMaxVarintBytes = 10;

inline int VarintSize(uint64_t v) {
    // Bits needed, rounded up to groups of seven; v | 1 keeps zero at one byte.
    int bits = 64 - __builtin_clzll(v | 1);
    return (bits + 6) / 7;
}

inline uint8_t* WriteVarint(uint8_t* p, uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<uint8_t>(v) | 0x80;
        v >>= 7;
    }
    *p++ = static_cast<uint8_t>(v);
    return p;
}

inline uint8_t* WriteFixed32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    return p + 4;
}

inline uint8_t* WriteFixed64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    return p + 8;
}

// Reads one varint; returns the position after it, or nullptr when the input ends inside it or
// it runs past ten bytes. Bits beyond 64 are dropped, as every protobuf parser does.
inline const uint8_t* ReadVarint(const uint8_t* p, const uint8_t* end, uint64_t* out) {
    if (p < end && *p < 0x80) {
        *out = *p;
        return p + 1;
    }
    uint64_t v = 0;
    for (int shift = 0, i = 0; i < kMaxVarintBytes; ++i, shift += 7) {
        if (p >= end) return nullptr;
        uint8_t b = *p++;
        if (shift < 64) v |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (b < 0x80) {
            *out = v;
            return p;
        }
    }
    return nullptr;
}

inline uint32_t ReadFixed32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

inline uint64_t ReadFixed64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

inline uint32_t ZigZag32(int32_t v) {
    return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}
inline uint64_t ZigZag64(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
inline int32_t UnZigZag32(uint32_t v) {
    return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1));
}
inline int64_t UnZigZag64(uint64_t v) {
    return static_cast<int64_t>((v >> 1) ^ (~(v & 1) + 1));
}

}  // namespace bridge::pbwire
