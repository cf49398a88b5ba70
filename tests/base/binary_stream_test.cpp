// BinaryReader and BinaryWriter are tested together: each one's output is the other's input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/binary_reader.h"
#include "base/binary_writer.h"

namespace {

using base::BinaryReader;
using base::BinaryWriter;
using base::Bytes;
using base::EndOfStreamError;

TEST(BinaryStream, IntegersAreBigEndianTwosComplement) {
    BinaryWriter w;
    w.WriteInt32(1001);
    w.WriteInt32(-2);
    w.WriteInt16(-300);
    w.WriteUInt16(0xBEEF);
    w.WriteInt64(-1);
    w.WriteUInt64(0x0102030405060708ull);
    w.WriteInt8(-128);
    w.WriteByte(0xFF);
    const Bytes expected = {0x00, 0x00, 0x03, 0xE9, 0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xD4,
                            0xBE, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x80, 0xFF};
    EXPECT_EQ(w.Data(), expected);

    BinaryReader r(w.Data());
    EXPECT_EQ(r.ReadInt32(), 1001);
    EXPECT_EQ(r.ReadUInt32(), 0xFFFFFFFEu);
    EXPECT_EQ(r.ReadInt16(), -300);
    EXPECT_EQ(r.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(r.ReadInt64(), -1);
    EXPECT_EQ(r.ReadUInt64(), 0x0102030405060708ull);
    EXPECT_EQ(r.ReadInt8(), -128);
    EXPECT_EQ(r.ReadUInt8(), 0xFF);
    EXPECT_TRUE(r.AtEnd());
}

TEST(BinaryStream, ExtremeValuesRoundTrip) {
    BinaryWriter w;
    w.WriteInt32(std::numeric_limits<std::int32_t>::min());
    w.WriteInt32(std::numeric_limits<std::int32_t>::max());
    w.WriteInt64(std::numeric_limits<std::int64_t>::min());
    w.WriteInt64(std::numeric_limits<std::int64_t>::max());
    BinaryReader r(w.Take());
    EXPECT_EQ(r.ReadInt32(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r.ReadInt32(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(r.ReadInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(r.ReadInt64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(w.Size(), 0u);  // Take left the writer empty
}

TEST(BinaryStream, FloatsAreIeeeBigEndian) {
    BinaryWriter w;
    w.WriteFloat(1.0f);
    w.WriteDouble(-2.5);
    w.WriteFloat(std::numeric_limits<float>::infinity());
    w.WriteFloat(std::nanf(""));
    const Bytes head(w.Data().begin(), w.Data().begin() + 12);
    EXPECT_EQ(head, (Bytes{0x3F, 0x80, 0x00, 0x00, 0xC0, 0x04, 0, 0, 0, 0, 0, 0}));
    BinaryReader r(w.Data());
    EXPECT_EQ(r.ReadFloat(), 1.0f);
    EXPECT_EQ(r.ReadDouble(), -2.5);
    EXPECT_TRUE(std::isinf(r.ReadFloat()));
    EXPECT_TRUE(std::isnan(r.ReadFloat()));
}

TEST(BinaryStream, BoolsReadAnyNonZeroAsTrue) {
    BinaryWriter w;
    w.WriteBool(true);
    w.WriteBool(false);
    EXPECT_EQ(w.Data(), (Bytes{1, 0}));
    BinaryReader r(Bytes{0, 1, 2, 0xFF});
    EXPECT_FALSE(r.ReadBool());
    EXPECT_TRUE(r.ReadBool());
    EXPECT_TRUE(r.ReadBool());
    EXPECT_TRUE(r.ReadBool());
}

TEST(BinaryStream, ZeroTerminatedStrings) {
    BinaryWriter w;
    w.WriteCString("");
    w.WriteCString("h\xc3\xa9llo");
    w.WriteInt32(7);
    EXPECT_EQ(w.Size(), 1u + 7u + 4u);
    EXPECT_EQ(w.Data()[0], 0);
    EXPECT_THROW(w.WriteCString(std::string_view("a\0b", 3)), std::invalid_argument);
    EXPECT_EQ(w.Size(), 12u);  // nothing written by the failed call

    BinaryReader r(w.Data());
    EXPECT_EQ(r.ReadCString(), "");
    EXPECT_EQ(r.ReadCString(), "h\xc3\xa9llo");
    EXPECT_EQ(r.ReadInt32(), 7);
}

TEST(BinaryStream, UnterminatedStringThrowsAndConsumesNothing) {
    BinaryReader r(base::ToBytes("abc"));
    EXPECT_THROW(r.ReadCString(), EndOfStreamError);
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_EQ(r.ReadUInt8(), 'a');
    BinaryReader empty(Bytes{});
    EXPECT_THROW(empty.ReadCString(), EndOfStreamError);
}

TEST(BinaryStream, PrefixedStrings) {
    BinaryWriter w;
    w.WritePrefixedString(std::string_view());
    w.WritePrefixedString(std::string_view("a\0b", 3));
    EXPECT_EQ(w.Data(), (Bytes{0, 0, 0, 0, 0, 0, 0, 3, 'a', 0, 'b'}));
    BinaryReader r(w.Data());
    EXPECT_EQ(r.ReadPrefixedString(), "");
    EXPECT_EQ(r.ReadPrefixedString(), std::string("a\0b", 3));
    // A length running past the end throws and leaves the prefix unread.
    BinaryReader bad(Bytes{0, 0, 0, 5, 'x'});
    EXPECT_THROW(bad.ReadPrefixedString(), EndOfStreamError);
    EXPECT_EQ(bad.Position(), 0u);
}

TEST(BinaryStream, EveryReadPastTheEndThrowsAndKeepsPosition) {
    const Bytes three = {1, 2, 3};
    struct Case {
        const char* what;
        void (*read)(BinaryReader&);
    } cases[] = {
        {"int32", [](BinaryReader& r) { r.ReadInt32(); }},
        {"uint32", [](BinaryReader& r) { r.ReadUInt32(); }},
        {"int64", [](BinaryReader& r) { r.ReadInt64(); }},
        {"float", [](BinaryReader& r) { r.ReadFloat(); }},
        {"double", [](BinaryReader& r) { r.ReadDouble(); }},
        {"bytes", [](BinaryReader& r) { r.ReadBytes(4); }},
    };
    for (const auto& c : cases) {
        BinaryReader r(three);
        EXPECT_THROW(c.read(r), EndOfStreamError) << c.what;
        EXPECT_EQ(r.Position(), 0u) << c.what;
    }
    BinaryReader r(three);
    EXPECT_EQ(r.ReadBytes(3), three);
    EXPECT_THROW(r.ReadUInt8(), EndOfStreamError);
    EXPECT_THROW(r.ReadBool(), EndOfStreamError);
    EXPECT_TRUE(r.ReadBytes(0).empty());
}

TEST(BinaryStream, SeekIsRelative) {
    BinaryReader r(Bytes{0, 0, 0, 1, 0, 0, 0, 2});
    r.Seek(4);
    EXPECT_EQ(r.ReadInt32(), 2);
    r.Seek(-8);
    EXPECT_EQ(r.ReadInt32(), 1);
    EXPECT_THROW(r.Seek(-5), std::out_of_range);
    EXPECT_EQ(r.Position(), 4u);
    r.Seek(100);  // past the end is allowed, reading there is not
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_THROW(r.ReadUInt8(), EndOfStreamError);
    r.SetPosition(0);
    EXPECT_EQ(r.ReadInt32(), 1);
}

TEST(BinaryStream, MovedReaderKeepsOwnedBytesAndPosition) {
    BinaryReader a(Bytes{0, 0, 0, 9, 0, 0, 0, 10});
    EXPECT_EQ(a.ReadInt32(), 9);
    BinaryReader b(std::move(a));
    EXPECT_EQ(b.ReadInt32(), 10);
    BinaryReader c(Bytes{});
    c = std::move(b);
    c.Seek(-4);
    EXPECT_EQ(c.ReadInt32(), 10);
}

}  // namespace
