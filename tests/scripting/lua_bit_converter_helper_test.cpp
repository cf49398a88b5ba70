/*
 * Checks the byte format that LuaBitConverterHelper writes and reads, first through its C++ calls
 * and then through the Lua binding. Values go into a writer, FinishWrite hands over the bytes, and
 * a reader walks through them with a position that each read moves on. The bytes carry no type
 * marks, so reads must follow the order and widths of the writes. Two cases break the symmetry: a
 * 16-bit write takes four bytes, and a 64-bit read returns a rounded single.
 */
#include "scripting/lua_bit_converter_helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "scripting/lua_bit_converter_helper_lua.h"

namespace {

using H = shell::LuaBitConverterHelper;

// Runs `write` on a fresh writer and returns just the bytes it produced, so cases cannot affect
// each other.
base::Bytes Written(const std::function<void(const H::Writer&)>& write) {
    auto w = H::OpenWrite();
    write(w);
    return H::FinishWrite(w);
}

// Pins the exact bytes, most significant first: 0x01020304 becomes 1, 2, 3, 4. Negative numbers
// are in two's complement. Text is UTF-8 closed by a zero byte and has no length in front, so an
// empty string is that one zero.
TEST(LuaBitConverterHelperTest, LayoutsAreBigEndian) {
    struct Case {
        const char* what;
        std::function<void(const H::Writer&)> write;
        base::Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"int32", [](auto& w) { H::WriteInt32(w, 0x01020304); }, {1, 2, 3, 4}},
        {"negative int32", [](auto& w) { H::WriteInt32(w, -2); }, {0xff, 0xff, 0xff, 0xfe}},
        {"int16 takes four bytes", [](auto& w) { H::WriteInt16(w, 0x0102); }, {0, 0, 1, 2}},
        {"int64", [](auto& w) { H::WriteInt64(w, 0x0102030405060708); }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"byte", [](auto& w) { H::WriteByte(w, 0xab); }, {0xab}},
        {"float", [](auto& w) { H::WriteFloat(w, 1.0f); }, {0x3f, 0x80, 0, 0}},
        {"bools",
         [](auto& w) {
             H::WriteBool(w, true);
             H::WriteBool(w, false);
         },
         {1, 0}},
        {"string", [](auto& w) { H::WriteString(w, "hé"); }, {'h', 0xc3, 0xa9, 0}},
        {"empty string", [](auto& w) { H::WriteString(w, ""); }, {0}},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.write), c.bytes) << c.what;
}

// The empty string sits between other fields to show that reading it consumes its zero byte;
// otherwise "name" would come back empty.
TEST(LuaBitConverterHelperTest, RecordsReadBack) {
    const base::Bytes bytes = Written([](const H::Writer& w) {
        H::WriteInt32(w, -123456);
        H::WriteInt16(w, -7);
        H::WriteFloat(w, 2.5f);
        H::WriteBool(w, true);
        H::WriteString(w, "");
        H::WriteString(w, "name");
        H::WriteInt64(w, (std::int64_t{1} << 24) + 1);
    });
    auto r = H::OpenReader(bytes);
    EXPECT_EQ(H::ReadInt32(r), -123456);
    EXPECT_EQ(H::ReadInt32(r), -7);  // WriteInt16 wrote 32 bits
    EXPECT_EQ(H::ReadFloat(r), 2.5f);
    EXPECT_TRUE(H::ReadBool(r));
    EXPECT_EQ(H::ReadString(r), "");
    EXPECT_EQ(H::ReadString(r), "name");
    EXPECT_EQ(H::ReadInt64(r), 16777216.0f);  // 2^24 + 1 rounds to 2^24 as a single
    H::FinishRead(r);
}

// The test is against zero, not against 1, and the high bit in 0x80 and 0xff makes no difference.
TEST(LuaBitConverterHelperTest, AnyNonZeroByteIsTrue) {
    auto r = H::OpenReader(base::Bytes{0, 1, 0x80, 0xff});
    EXPECT_FALSE(H::ReadBool(r));
    EXPECT_TRUE(H::ReadBool(r));
    EXPECT_TRUE(H::ReadBool(r));
    EXPECT_TRUE(H::ReadBool(r));
}

// The offset is relative: 4 skips the first number, reading the second ends at 8, and -8 leads
// back to 0.
TEST(LuaBitConverterHelperTest, SeekMovesFromTheCurrentPosition) {
    auto r = H::OpenReader(base::Bytes{0, 0, 0, 1, 0, 0, 0, 2});
    H::Seek(r, 4);
    EXPECT_EQ(H::ReadInt32(r), 2);
    H::Seek(r, -8);
    EXPECT_EQ(H::ReadInt32(r), 1);
}

// Three bytes are too few for a 32-bit read, which must throw instead of returning a partial
// value.
TEST(LuaBitConverterHelperTest, ReadingPastTheEndRaises) {
    auto r = H::OpenReader(base::Bytes{0, 0, 1});
    EXPECT_THROW(H::ReadInt32(r), base::EndOfStreamError);

    // An unterminated text is consumed to the end before the error.
    auto s = H::OpenReader(base::Bytes{'a', 'b'});
    EXPECT_THROW(H::ReadString(s), base::EndOfStreamError);
    EXPECT_EQ(s->Remaining(), 0u);

    // Four bytes would be enough for this read, but FinishRead() leaves the reader with nothing to
    // give.
    auto done = H::OpenReader(base::Bytes{1, 2, 3, 4});
    H::FinishRead(done);
    EXPECT_THROW(H::ReadInt32(done), base::EndOfStreamError);
}

// FinishWrite() empties the writer, so a second call returns no bytes instead of the same ones
// again.
TEST(LuaBitConverterHelperTest, FinishWriteHandsOverWhatWasWritten) {
    auto w = H::OpenWrite();
    H::WriteByte(w, 9);
    EXPECT_EQ(H::FinishWrite(w), (base::Bytes{9}));
    EXPECT_TRUE(H::FinishWrite(w).empty());
}

TEST(LuaBitConverterHelperTest, ScriptsRoundTripRecordsAsStrings) {
    bridge::LuaState lua;
    shell::RegisterLuaBitConverterHelperLua(lua);
    // The script reads its records in the order written and uses Seek(r, 1) to step over the byte
    // 255. The last read finds no data left, and pcall shows that the C++ exception reaches the
    // script as an ordinary Lua error.
    lua.DoString(R"(
        local H = LuaBitConverterHelper
        local w = H.OpenWrite()
        H.WriteInt32(w, 258)
        H.WriteInt16(w, 3)
        H.WriteInt64(w, 16777217)
        H.WriteByte(w, 255)
        H.WriteFloat(w, 0.5)
        H.WriteBool(w, true)
        H.WriteString(w, "ok")
        bytes = H.FinishWrite(w)
        local r = H.OpenReader(bytes)
        values = { H.ReadInt32(r), H.ReadInt32(r), H.ReadInt64(r) }
        H.Seek(r, 1)
        values[4] = H.ReadFloat(r)
        values[5] = H.ReadBool(r) and 1 or 0
        text = H.ReadString(r)
        okPast, errPast = pcall(H.ReadInt32, r)
        H.FinishRead(r)
    )");
    const auto bytes = lua.Get<std::string>("bytes");
    // The 16-bit value counts as 4 here, and "ok" as 3 with its zero byte: 25 bytes in all.
    EXPECT_EQ(bytes.size(), 4u + 4 + 8 + 1 + 4 + 1 + 3);
    // 258 is 0x0102. The length is given because the literal starts with zero bytes, which would
    // otherwise end it at once.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\1\2", 4));
    EXPECT_EQ(lua.Get<std::vector<double>>("values"),
              (std::vector<double>{258, 3, 16777216, 0.5, 1}));
    EXPECT_EQ(lua.Get<std::string>("text"), "ok");
    EXPECT_FALSE(lua.Get<bool>("okPast"));
    EXPECT_FALSE(lua.Get<std::string>("errPast").empty());
}

}  // namespace
