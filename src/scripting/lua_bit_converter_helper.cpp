#include "scripting/lua_bit_converter_helper.h"

#include <stdexcept>

namespace shell {

namespace {

base::BinaryReader& R(const LuaBitConverterHelper::Reader& br) {
    if (!br) throw std::invalid_argument("no reader");
    return *br;
}

base::BinaryWriter& W(const LuaBitConverterHelper::Writer& bw) {
    if (!bw) throw std::invalid_argument("no writer");
    return *bw;
}

}  // namespace

LuaBitConverterHelper::Reader LuaBitConverterHelper::OpenReader(base::Bytes content) {
    return std::make_shared<base::BinaryReader>(std::move(content));
}

std::int32_t LuaBitConverterHelper::ReadInt32(const Reader& br) {
    return R(br).ReadInt32();
}

float LuaBitConverterHelper::ReadInt64(const Reader& br) {
    return static_cast<float>(R(br).ReadInt64());
}

float LuaBitConverterHelper::ReadFloat(const Reader& br) {
    return R(br).ReadFloat();
}

bool LuaBitConverterHelper::ReadBool(const Reader& br) {
    return R(br).ReadBool();
}

std::string LuaBitConverterHelper::ReadString(const Reader& br) {
    base::BinaryReader& reader = R(br);
    try {
        return reader.ReadCString();
    } catch (const base::EndOfStreamError&) {
        // An unterminated text runs to the end of the data before the error, as a stream does.
        reader.SetPosition(reader.Size());
        throw;
    }
}

void LuaBitConverterHelper::Seek(const Reader& br, std::int64_t offset) {
    R(br).Seek(offset);
}

void LuaBitConverterHelper::FinishRead(const Reader& br) {
    // Drops the bytes: every later read is past the end.
    if (br) *br = base::BinaryReader(base::Bytes{});
}

LuaBitConverterHelper::Writer LuaBitConverterHelper::OpenWrite() {
    return std::make_shared<base::BinaryWriter>();
}

void LuaBitConverterHelper::WriteInt32(const Writer& bw, std::int32_t value) {
    W(bw).WriteInt32(value);
}

void LuaBitConverterHelper::WriteInt16(const Writer& bw, std::int32_t value) {
    W(bw).WriteInt32(value);
}

void LuaBitConverterHelper::WriteInt64(const Writer& bw, std::int64_t value) {
    W(bw).WriteInt64(value);
}

void LuaBitConverterHelper::WriteByte(const Writer& bw, std::uint8_t value) {
    W(bw).WriteByte(value);
}

void LuaBitConverterHelper::WriteFloat(const Writer& bw, float value) {
    W(bw).WriteFloat(value);
}

void LuaBitConverterHelper::WriteBool(const Writer& bw, bool value) {
    W(bw).WriteBool(value);
}

void LuaBitConverterHelper::WriteString(const Writer& bw, std::string_view value) {
    base::BinaryWriter& writer = W(bw);
    // The text's bytes as they are, then the terminator (a 0 inside the text ends it early
    // for a reader, as it would for any reader of this format).
    writer.WriteBytes(base::AsBytes(value));
    writer.WriteByte(0);
}

base::Bytes LuaBitConverterHelper::FinishWrite(const Writer& bw) {
    return W(bw).Take();
}

}  // namespace shell
