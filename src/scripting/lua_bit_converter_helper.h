#pragma once
// Big-endian binary records in memory for the scripts: readers over bytes they hand in, writers
// that hand the bytes back. Reading past the end raises base::EndOfStreamError (a Lua error
// for the script). A finished reader or writer is empty: reading from it fails.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/binary_reader.h"
#include "base/binary_writer.h"
#include "base/bytes.h"

namespace shell {

class LuaBitConverterHelper {
  public:
    using Reader = std::shared_ptr<base::BinaryReader>;
    using Writer = std::shared_ptr<base::BinaryWriter>;

    static Reader OpenReader(base::Bytes content);
    static std::int32_t ReadInt32(const Reader& br);
    // The 64-bit value as a single-precision real, which loses precision beyond 2^24.
    static float ReadInt64(const Reader& br);
    static float ReadFloat(const Reader& br);
    static bool ReadBool(const Reader& br);
    // Up to the next 0 byte (consumed, not returned).
    static std::string ReadString(const Reader& br);
    static void Seek(const Reader& br, std::int64_t offset);
    static void FinishRead(const Reader& br);

    static Writer OpenWrite();
    static void WriteInt32(const Writer& bw, std::int32_t value);
    // Written as 32 bits, so it reads back with ReadInt32.
    static void WriteInt16(const Writer& bw, std::int32_t value);
    static void WriteInt64(const Writer& bw, std::int64_t value);
    static void WriteByte(const Writer& bw, std::uint8_t value);
    static void WriteFloat(const Writer& bw, float value);
    static void WriteBool(const Writer& bw, bool value);
    static void WriteString(const Writer& bw, std::string_view value);
    static base::Bytes FinishWrite(const Writer& bw);
};

}  // namespace shell
