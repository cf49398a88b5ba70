/*
 * Checks the Lua pb module with protobuf's own C++ library as the oracle. protoc compiles the test
 * schemas into one descriptor set, which goes both into the module, through pb.load in a new Lua
 * state per test, and into a DescriptorPool that builds dynamic messages. Bytes cross between the
 * two sides as Lua globals such as WIRE and OUT, and results are compared as messages, raw bytes
 * or Lua tables. Script checks are Lua asserts whose text comes back as a C++ string, so an empty
 * string means the chunk passed. A type has to be loaded before it can be encoded or decoded.
 */
#include "bridge/pb_module.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace gp = google::protobuf;
namespace fs = std::filesystem;

// Descriptor set of tests/data/proto, built with the installed protoc once for all cases.
class DescriptorSet {
  public:
    // The function-local static is built on the first call and then reused. A failed build is kept
    // too, so later tests report the same stored error instead of running protoc again.
    static const DescriptorSet& Get() {
        static DescriptorSet set;
        return set;
    }
    // Serialized FileDescriptorSet. It stays empty whenever error is set.
    std::string bytes;
    // Empty on success. The constructor can't use a gtest ASSERT to stop a test, so it leaves the
    // reason here for SetUp to check.
    std::string error;

  private:
    DescriptorSet() {
        // mkdtemp requires the six trailing X characters and overwrites them in place, so the
        // template has to be a mutable string. After the call, pattern holds the real directory
        // name.
        std::string pattern = (fs::temp_directory_path() / "brakmor-pb-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "mkdtemp failed";
            return;
        }
        fs::path dir = pattern;
        fs::path out = dir / "set.pb";
        std::string protoDir = std::string(BRAKMOR_TEST_DATA) + "/proto";
        // --include_imports adds the files that the two named protos import. Without it the set
        // would have unresolved dependencies, and both pb.load and Reference work from this set
        // alone. The single quotes keep a path with spaces together as one shell argument.
        std::string cmd = "protoc --include_imports --descriptor_set_out='" + out.string() +
                          "' -I'" + protoDir + "' kinds.proto legacy.proto";
        if (std::system(cmd.c_str()) != 0) {
            error = "protoc failed: " + cmd;
        } else {
            // Binary mode keeps the serialized bytes unaltered. The inner scope closes the stream
            // before the directory is removed.
            std::ifstream in(out, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            bytes = s.str();
        }
        // Reached whether protoc succeeded or not, and only after the result is in memory, so
        // neither outcome leaves the temporary directory behind.
        fs::remove_all(dir);
    }
};

// protobuf's own reading of the same descriptor set: the independent side of every check.
class Reference {
  public:
    // An empty or unparsable set leaves the pool without types, and New then returns null for the
    // test messages.
    explicit Reference(const std::string& setBytes) {
        gp::FileDescriptorSet set;
        if (!set.ParseFromString(setBytes)) return;
        // BuildFile needs a file's imports to be in the pool already. protoc writes imports ahead
        // of the files that use them, so going through the set in order is enough.
        for (const auto& file : set.file()) pool_.BuildFile(file);
    }
    // Returns null for an unknown type name. The caller owns the message, but its layout and
    // prototype belong to factory_, so it must not outlive this Reference.
    std::unique_ptr<gp::Message> New(const std::string& type) {
        const gp::Descriptor* d = pool_.FindMessageTypeByName(type);
        if (!d) return nullptr;
        return std::unique_ptr<gp::Message>(factory_.GetPrototype(d)->New());
    }
    // Builds the expected message from text format. A bad text or unknown type marks the test as
    // failed without stopping it, and the text is printed with the failure.
    std::unique_ptr<gp::Message> FromText(const std::string& type, const std::string& text) {
        auto m = New(type);
        EXPECT_TRUE(m && gp::TextFormat::ParseFromString(text, m.get())) << text;
        return m;
    }
    // Parses bytes that protobuf is expected to accept; a rejection counts as a test failure.
    // ParseFromString also returns false when a proto2 required field is missing. Code that
    // expects some inputs to be rejected has to use New and parse by itself, as the truncation
    // test does.
    std::unique_ptr<gp::Message> Parse(const std::string& type, const std::string& bytes) {
        auto m = New(type);
        EXPECT_TRUE(m && m->ParseFromString(bytes))
            << "protobuf cannot parse the bytes of " << type;
        return m;
    }

  private:
    gp::DescriptorPool pool_;
    // Declared after pool_ because it keeps a pointer to it. Members are destroyed in reverse
    // order, so the factory and its prototypes go before the descriptors they refer to.
    gp::DynamicMessageFactory factory_{&pool_};
};

// Compares two Lua values by raw contents, ignoring metatables; on a difference it returns
// false and where.
const char* kLuaHelpers = R"lua(
function deep_eq(a, b, where)
  where = where or "value"
  if type(a) ~= type(b) then
    return false, where .. ": " .. type(a) .. " " .. tostring(a) .. " vs " .. type(b) .. " " .. tostring(b)
  end
  if type(a) ~= "table" then
    if a == b then return true end
    return false, where .. ": " .. tostring(a) .. " vs " .. tostring(b)
  end
  for k, v in pairs(a) do
    local ok, why = deep_eq(v, rawget(b, k), where .. "." .. tostring(k))
    if not ok then return false, why end
  end
  for k, v in pairs(b) do
    if rawget(a, k) == nil then return false, where .. "." .. tostring(k) .. ": missing on the left" end
  end
  return true
end
function check_eq(a, b) local ok, why = deep_eq(a, b); assert(ok, why) end
)lua";

// Every field kind, as a script would write it, and the same message in protobuf text format.
const char* kAllKindsLua = R"lua(
function all_kinds(with_maps)
  local t = {
    f_double = 3.25, f_float = -1.5, f_int32 = -42, f_int64 = "-9007199254740993",
    f_uint32 = 4000000000, f_uint64 = "18446744073709551615", f_sint32 = -7,
    f_sint64 = "-9223372036854775808", f_fixed32 = 4294967295, f_fixed64 = "9007199254740993",
    f_sfixed32 = -2147483648, f_sfixed64 = "9223372036854775807", f_bool = true,
    f_string = "h\195\169llo", f_bytes = "\0\1\2\255", f_enum = "BLUE",
    nested = { x = 1, y = -2, label = "p" },
    packed_int32 = { 1, -1, 300, 0 }, packed_sint64 = { -1, "-9007199254740995", 5 },
    packed_double = { 0.5, -2 }, packed_fixed32 = { 1, 2, 4294967295 },
    unpacked_int32 = { 7, 8, -9 }, colors = { "RED", 2, "BLUE" },
    names = { "a", "", "c" }, points = { { x = 1 }, { y = 2, label = "two" } },
    choice_point = { x = 9 },
    maybe = 0,
    stamp = { at = 1700000000123, zone = "UTC" },
    far_field = 77,
  }
  if with_maps then
    t.scores = { alice = 10, bob = -3, zero = 0 }
    t.by_id = { [5] = { x = 5 }, ["9007199254740993"] = { label = "big" }, [-1] = {} }
  end
  return t
end
)lua";

// Must describe the same message as all_kinds(false); change both together. The raw literal leaves
// the escapes to the text format parser, which reads octal where Lua reads decimal: \303\251 here
// and \195\169 there are the same two bytes. The second color is GREEN here and the number 2 in
// Lua, which exercises enum values given as numbers.
const char* kAllKindsText = R"(
  f_double: 3.25 f_float: -1.5 f_int32: -42 f_int64: -9007199254740993
  f_uint32: 4000000000 f_uint64: 18446744073709551615 f_sint32: -7
  f_sint64: -9223372036854775808 f_fixed32: 4294967295 f_fixed64: 9007199254740993
  f_sfixed32: -2147483648 f_sfixed64: 9223372036854775807 f_bool: true
  f_string: "h\303\251llo" f_bytes: "\000\001\002\377" f_enum: BLUE
  nested { x: 1 y: -2 label: "p" }
  packed_int32: [1, -1, 300, 0] packed_sint64: [-1, -9007199254740995, 5]
  packed_double: [0.5, -2] packed_fixed32: [1, 2, 4294967295]
  unpacked_int32: [7, 8, -9] colors: [RED, GREEN, BLUE]
  names: ["a", "", "c"] points { x: 1 } points { y: 2 label: "two" }
  choice_point { x: 9 }
  maybe: 0
  stamp { at: 1700000000123 zone: "UTC" }
  far_field: 77
)";

// Counterpart of the with_maps part of all_kinds, appended to kAllKindsText where needed. It is
// kept apart because map entries have no fixed order on the wire: messages with maps can be
// compared field by field, but not byte by byte.
const char* kMapsText = R"(
  scores { key: "alice" value: 10 } scores { key: "bob" value: -3 } scores { key: "zero" value: 0 }
  by_id { key: 5 value { x: 5 } } by_id { key: 9007199254740993 value { label: "big" } }
  by_id { key: -1 value { } }
)";

class PbTest : public ::testing::Test {
  protected:
    // The order matters. The descriptor error is checked first, the module is opened before any
    // script uses pb, and DESC has to be set before the last chunk loads it. After this, tests can
    // name the types of the set directly.
    void SetUp() override {
        ASSERT_EQ(DescriptorSet::Get().error, "");
        L = luaL_newstate();
        luaL_openlibs(L);
        // Calls Open as a Lua C function with the module name as its argument, the way require
        // would. The result is dropped because scripts reach the module through the global pb.
        lua_pushcfunction(L, bridge::PbModule::Open);
        lua_pushstring(L, "pb");
        lua_call(L, 1, 0);
        SetBytes("DESC", DescriptorSet::Get().bytes);
        ASSERT_EQ(Run(kLuaHelpers), "");
        ASSERT_EQ(Run(kAllKindsLua), "");
        ASSERT_EQ(Run("assert(pb.load(DESC) == true)"), "");
    }
    void TearDown() override { lua_close(L); }

    // Runs a chunk; returns "" or the Lua error.
    std::string Run(const std::string& code) {
        // A compile error and a runtime error each leave one message on the stack, so a single pop
        // below rebalances it for both. luaL_loadstring reads up to the first NUL, which is why
        // binary input goes in through SetBytes rather than inside the code.
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            // An error value that is neither a string nor a number, such as a table, has no text.
            // The "?" keeps the result non-empty, so it still counts as a failure.
            std::string e = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
            return e;
        }
        return "";
    }
    // The explicit length keeps NUL bytes, which wire data often contains.
    void SetBytes(const char* name, const std::string& bytes) {
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, name);
    }
    // Returns a marker text when the global is unset or holds something that can't be read as a
    // string, so that a comparison fails with a readable value. The copy is made before the pop,
    // because Lua guarantees the pointer only while the value is on the stack.
    std::string GetBytes(const char* name) {
        lua_getglobal(L, name);
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        std::string out = s ? std::string(s, len) : std::string("<not a string>");
        lua_pop(L, 1);
        return out;
    }
    // Compares through reflection, so the order of map entries doesn't matter, and prints the
    // differing fields on failure. Unknown fields count as differences, hence the
    // DiscardUnknownFields calls in some tests. Both messages must come from the same Reference,
    // as the differencer needs one shared descriptor.
    bool Same(const gp::Message& a, const gp::Message& b) {
        std::string diff;
        gp::util::MessageDifferencer d;
        d.ReportDifferencesToString(&diff);
        bool same = d.Compare(a, b);
        EXPECT_TRUE(same) << diff;
        return same;
    }

    lua_State* L = nullptr;
    // Initialized before SetUp runs. If building the descriptor set failed, this is just an empty
    // pool, and the first assertion in SetUp ends the test before it is used.
    Reference ref{DescriptorSet::Get().bytes};
};

// pb.encode returns nil and a message on failure, so wrapping it in assert turns that message into
// the text Run returns. The output is judged by parsing it back with protobuf rather than by its
// bytes, because it contains maps.
TEST_F(PbTest, EncodingEveryFieldKindParsesInProtobufAsTheSameMessage) {
    ASSERT_EQ(Run("OUT = assert(pb.encode('brakmor.test.AllKinds', all_kinds(true)))"), "");
    auto parsed = ref.Parse("brakmor.test.AllKinds", GetBytes("OUT"));
    auto expected = ref.FromText("brakmor.test.AllKinds", std::string(kAllKindsText) + kMapsText);
    Same(*expected, *parsed);
}

TEST_F(PbTest, EncodingWithoutMapsGivesProtobufsExactBytes) {
    // Same field order, packing and proto3 zero omission as protobuf's serializer.
    ASSERT_EQ(Run("OUT = assert(pb.encode('brakmor.test.AllKinds', all_kinds(false)))"), "");
    auto expected = ref.FromText("brakmor.test.AllKinds", kAllKindsText);
    EXPECT_EQ(GetBytes("OUT"), expected->SerializeAsString());
}

// The opposite direction: protobuf writes and the module reads. want.choice is added because
// decoding also stores, under the oneof's own name, which member was set. A map value of zero, as
// in scores.zero, must be stored, unlike an absent singular field.
TEST_F(PbTest, DecodingProtobufBytesGivesTheScriptTable) {
    auto expected = ref.FromText("brakmor.test.AllKinds", std::string(kAllKindsText) + kMapsText);
    SetBytes("WIRE", expected->SerializeAsString());
    EXPECT_EQ(Run(R"lua(
    local t = assert(pb.decode("brakmor.test.AllKinds", WIRE))
    local want = all_kinds(true)
    -- Decoding yields enum names and keeps 64-bit values beyond 2^53 as decimal strings.
    want.colors = { "RED", "GREEN", "BLUE" }
    want.choice = "choice_point"
    check_eq(want, t)
    assert(type(t.f_uint32) == "number" and type(t.stamp.at) == "number")
  )lua"),
              "");
}

// The decoded table holds the extra key choice, which is not a field, and encoding has to accept
// it. The type name is given with a leading dot for decode and without one for encode, so both
// spellings must resolve.
TEST_F(PbTest, DecodeThenEncodeReturnsTheSameMessage) {
    auto expected = ref.FromText("brakmor.test.AllKinds", std::string(kAllKindsText) + kMapsText);
    SetBytes("WIRE", expected->SerializeAsString());
    ASSERT_EQ(Run("OUT = assert(pb.encode('brakmor.test.AllKinds', "
                  "assert(pb.decode('.brakmor.test.AllKinds', WIRE))))"),
              "");
    Same(*expected, *ref.Parse("brakmor.test.AllKinds", GetBytes("OUT")));
}

// Encoding has to look at stored entries and not at the defaults the metatable supplies. The field
// maybe shows the difference: it has explicit presence, so an encoder that read its default 0
// would write three bytes where the last assertion expects none.
TEST_F(PbTest, AbsentFieldsReadDefaultsWithoutBeingStored) {
    EXPECT_EQ(Run(R"lua(
    local t = assert(pb.decode("brakmor.test.AllKinds", ""))
    -- Singular scalars and enums read their defaults through the metatable ...
    assert(t.f_int32 == 0 and t.f_double == 0 and t.f_bool == false and t.f_string == "")
    assert(t.f_enum == "COLOR_UNSPECIFIED" and t.f_int64 == 0 and t.maybe == 0)
    assert(rawget(t, "f_int32") == nil and rawget(t, "f_enum") == nil and rawget(t, "maybe") == nil)
    -- ... messages and oneof members stay nil, lists and maps are empty tables.
    assert(t.nested == nil and t.choice_name == nil and t.choice == nil)
    for _, k in ipairs({ "packed_int32", "unpacked_int32", "colors", "names", "points", "scores", "by_id" }) do
      assert(type(rawget(t, k)) == "table" and next(t[k]) == nil, k)
    end
    -- Re-encoding a decoded table writes nothing that was not on the wire.
    assert(pb.encode("brakmor.test.AllKinds", t) == "")
  )lua"),
              "");
}

// The tag bytes follow from 31 << 3 | 0 = 248. The low seven bits are 0x78, which becomes 0xf8
// with the continuation bit, and 248 >> 7 leaves 0x01. Lua escapes are decimal, so the same bytes
// read \248\1\0 in the script.
TEST_F(PbTest, Proto3ZeroValuesAreOmittedButExplicitPresenceIsKept) {
    EXPECT_EQ(Run(R"lua(
    local zeros = { f_int32 = 0, f_string = "", f_bool = false, f_enum = "COLOR_UNSPECIFIED",
                    f_double = 0, f_uint64 = "0", packed_int32 = {}, scores = {} }
    assert(pb.encode("brakmor.test.AllKinds", zeros) == "")
    -- field 31 (optional) as a varint 0: tag 0xf8 0x01, value 0x00
    assert(pb.encode("brakmor.test.AllKinds", { maybe = 0 }) == "\248\1\0")
    local t = pb.decode("brakmor.test.AllKinds", "\248\1\0")
    assert(rawget(t, "maybe") == 0)
  )lua"),
              "");
}

// Lua numbers here are doubles, which hold every integer exactly only up to 2^53 =
// 9007199254740992. One more, 9007199254740993, would round to a neighbor and change the value
// without an error, so it has to arrive as a string. The cases stand on both sides of that limit
// and at the ends of the signed and unsigned ranges.
TEST_F(PbTest, SixtyFourBitValuesAreNumbersUpTo2Pow53AndStringsBeyond) {
    struct Case {
        const char* field;
        const char* text;  // value in protobuf text format
        const char* lua;   // what decoding must yield, as a Lua expression
    };
    // The last column is pasted into the script as an expression, so its quotes matter:
    // '9007199254740993' demands a string and 12345 demands a number. check_eq compares types as
    // well as values.
    const Case cases[] = {
        {"i64", "9007199254740992", "9007199254740992"},
        {"i64", "9007199254740993", "'9007199254740993'"},
        {"i64", "-9007199254740992", "-9007199254740992"},
        {"i64", "-9007199254740993", "'-9007199254740993'"},
        {"i64", "-9223372036854775808", "'-9223372036854775808'"},
        {"i64", "9223372036854775807", "'9223372036854775807'"},
        {"i64", "-1", "-1"},
        {"u64", "9007199254740992", "9007199254740992"},
        {"u64", "9007199254740993", "'9007199254740993'"},
        {"u64", "18446744073709551615", "'18446744073709551615'"},
        {"s64", "-9223372036854775808", "'-9223372036854775808'"},
        {"s64", "-5", "-5"},
        {"f64", "18446744073709551615", "'18446744073709551615'"},
        {"f64", "12345", "12345"},
        {"sf64", "-9223372036854775807", "'-9223372036854775807'"},
        {"sf64", "-3", "-3"},
    };
    // Each case makes a full circle: protobuf writes the field, Lua decodes and checks it, then
    // encodes the table again. With a single scalar set, the final bytes can be compared exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.text);
        auto m = ref.FromText("brakmor.test.Wide", std::string(c.field) + ": " + c.text);
        SetBytes("WIRE", m->SerializeAsString());
        std::string code = "local t = assert(pb.decode('brakmor.test.Wide', WIRE)); check_eq(" +
                           std::string(c.lua) + ", rawget(t, '" + c.field +
                           "')); OUT = assert(pb.encode('brakmor.test.Wide', t))";
        ASSERT_EQ(Run(code), "");
        EXPECT_EQ(GetBytes("OUT"), m->SerializeAsString());
    }
    // Encoding takes either form for any 64-bit value, map keys included.
    ASSERT_EQ(Run(R"lua(OUT = assert(pb.encode("brakmor.test.Wide", {
      i64 = 2^60, u64 = "18446744073709551615", s64 = "-9223372036854775808", f64 = 2^63,
      sf64 = -2^62, by_u64 = { [7] = "seven", ["18446744073709551614"] = "big" } })))lua"),
              "");
    // Powers of two are exact as doubles even above 2^53, so the script can write 2^60 as a plain
    // number and still mean 1152921504606846976. 2^63 fits f64 because that field is unsigned; the
    // same number is an error for int64 in the bad-table cases.
    auto expected = ref.FromText("brakmor.test.Wide", R"(
      i64: 1152921504606846976 u64: 18446744073709551615 s64: -9223372036854775808
      f64: 9223372036854775808 sf64: -4611686018427387904
      by_u64 { key: 7 value: "seven" } by_u64 { key: 18446744073709551614 value: "big" })");
    Same(*expected, *ref.Parse("brakmor.test.Wide", GetBytes("OUT")));
    // Map keys follow the same rule on the way back: 7 returns as a number key and
    // 18446744073709551614 as a string key.
    SetBytes("WIRE", GetBytes("OUT"));
    EXPECT_EQ(Run(R"lua(local t = pb.decode("brakmor.test.Wide", WIRE)
                      check_eq({ [7] = "seven", ["18446744073709551614"] = "big" }, t.by_u64))lua"),
              "");
}

// An empty Settings shows the declared proto2 defaults, including a 64-bit one beyond 2^53 that
// reads as a string. Unlike in proto3, volume = 0 must be written, since a set proto2 field has
// presence even when it is zero.
TEST_F(PbTest, Proto2DefaultsGroupsAndUnpackedListsFollowProtobuf) {
    EXPECT_EQ(Run(R"lua(
    local t = assert(pb.decode("brakmor.legacy.Settings", ""))
    assert(t.volume == 7 and t.title == "untitled" and t.mode == "MODE_B" and t.on == true)
    assert(t.big == "9007199254740993" and t.ratio == 1.5 and t.extra == nil)
    OUT = assert(pb.encode("brakmor.legacy.Settings", {
      id = 3, volume = 0, mode = 1, levels = { 1, 2, 3 }, packed_levels = { 4, 5 },
      extra = { a = 9, b = "bee" } }))
  )lua"),
              "");
    std::string bytes = GetBytes("OUT");
    // Text format names a group by its type, Extra, while the Lua table uses the field name extra.
    // In Lua, mode was given as the number 1, which is MODE_A here.
    auto expected = ref.FromText("brakmor.legacy.Settings", R"(
      id: 3 volume: 0 mode: MODE_A levels: [1, 2, 3] packed_levels: [4, 5]
      Extra { a: 9 b: "bee" })");
    // The message comparison comes first because it names the differing field. The byte comparison
    // then pins what it can't see: levels written unpacked, packed_levels packed, and the fields
    // in protobuf's order.
    Same(*expected, *ref.Parse("brakmor.legacy.Settings", bytes));
    EXPECT_EQ(bytes, expected->SerializeAsString());
    SetBytes("WIRE", bytes);
    // In the handmade bytes, \50 is 6 << 3 | 2, a length-delimited field 6 whose two bytes are the
    // values 1 and 2. \56 is 7 << 3 | 0, field 7 as a varint, and it occurs once per element, with
    // 3 and then 4. Each list thus arrives in the form opposite to its declaration.
    EXPECT_EQ(Run(R"lua(
    local t = pb.decode("brakmor.legacy.Settings", WIRE)
    check_eq({ id = 3, volume = 0, mode = "MODE_A", levels = { 1, 2, 3 }, packed_levels = { 4, 5 },
               extra = { a = 9, b = "bee" } }, t)
    -- Repeated scalars are read in either form: field 6 packed, field 7 unpacked.
    local u = pb.decode("brakmor.legacy.Settings", "\50\2\1\2\56\3\56\4")
    check_eq({ 1, 2 }, u.levels); check_eq({ 3, 4 }, u.packed_levels)
  )lua"),
              "");
}

// Tags are two-byte varints: 500 << 3 | 0 = 4000 gives 0xa0 0x1f. The literals are split before
// "abc" and "12345678" because a hex escape would otherwise swallow the following characters that
// are hex digits. Inside group 504, 0x1b opens group 3 and 0x1c closes it, so a skipper has to
// track nesting rather than stop at the first end tag.
TEST_F(PbTest, UnknownFieldsAreSkipped) {
    auto expected = ref.FromText("brakmor.test.Point", "x: 3 label: \"z\"");
    // Fields 500-504 of every wire type, a group holding a nested group among them.
    std::string unknown = std::string("\xa0\x1f\x96\x01", 4) +  // 500 varint 150
                          std::string(
                              "\xaa\x1f\x03"
                              "abc",
                              6) +                                      // 501 bytes
                          std::string("\xb5\x1f\x01\x02\x03\x04", 6) +  // 502 fixed32
                          std::string(
                              "\xb9\x1f"
                              "12345678",
                              10) +  // 503 fixed64
                          std::string("\xc3\x1f\x08\x01\x1b\x10\x02\x1c\xc4\x1f", 10);  // 504 group
    // Unknown fields stand on both sides of the known ones, so skipping has to resume correctly at
    // a known field and also finish exactly at the end of the input.
    std::string bytes = unknown + expected->SerializeAsString() + unknown;
    auto parsed = ref.Parse("brakmor.test.Point", bytes);
    // Five unknown fields before and five after; a group counts as one. This proves the handmade
    // bytes are well formed before the module is tested with them.
    EXPECT_EQ(parsed->GetReflection()->GetUnknownFields(*parsed).field_count(), 10);
    parsed->DiscardUnknownFields();
    Same(*expected, *parsed);
    SetBytes("WIRE", bytes);
    EXPECT_EQ(
        Run("check_eq({ x = 3, label = 'z' }, assert(pb.decode('brakmor.test.Point', WIRE)))"), "");
    // A known field with an unexpected wire type is skipped as protobuf does: x as fixed32.
    SetBytes("WIRE", std::string("\x0d\x01\x00\x00\x00\x10\x05", 7));
    EXPECT_EQ(Run("check_eq({ y = 5 }, assert(pb.decode('brakmor.test.Point', WIRE)))"), "");
}

// Joining two serialized messages is the same as merging them. The submessage collects x from the
// first and y from the second, the list appends, and the later oneof member replaces the earlier
// one. protobuf's own result is checked first, so the Lua expectations rest on confirmed behavior.
TEST_F(PbTest, RepeatedOccurrencesMergeOrReplaceAsInProtobuf) {
    auto first =
        ref.FromText("brakmor.test.AllKinds", "nested { x: 1 } choice_name: \"n\" names: \"a\"");
    auto second =
        ref.FromText("brakmor.test.AllKinds", "nested { y: 2 } choice_id: 5 names: \"b\"");
    std::string bytes = first->SerializeAsString() + second->SerializeAsString();
    auto parsed = ref.Parse("brakmor.test.AllKinds", bytes);
    Same(*ref.FromText("brakmor.test.AllKinds",
                       "nested { x: 1 y: 2 } choice_id: 5 names: [\"a\", \"b\"]"),
         *parsed);
    SetBytes("WIRE", bytes);
    EXPECT_EQ(Run(R"lua(
    local t = pb.decode("brakmor.test.AllKinds", WIRE)
    check_eq({ x = 1, y = 2 }, t.nested); check_eq({ "a", "b" }, t.names)
    assert(t.choice == "choice_id" and t.choice_id == 5 and rawget(t, "choice_name") == nil)
  )lua"),
              "");
}

// On the wire a map entry is a small message with the key as field 1 and the value as field 2.
// Either can be missing, repeated or out of order, and a reader must cope with that.
TEST_F(PbTest, MapEntriesInAnyShapeDecodeAsProtobufReadsThem) {
    // scores (field 26): map<string, int32>; by_id (field 27): map<int64, Point>.
    struct Case {
        const char* what;
        // Only the body of the entry; the loop adds the tag and the length.
        std::string entry;  // bytes of one entry of field 26 or 27
        uint8_t field;
        const char* lua;  // the map decoding must yield
    };
    // 0x0a introduces a string key, 0x08 an integer key, 0x10 an integer value and 0x12 a message
    // value. 0x18 0x07 is a field 3 that entries don't have. A missing part takes its default: an
    // empty key, 0 or an empty message. When the key occurs twice, the last one wins.
    const Case cases[] = {
        {"key then value", std::string("\x0a\x01k\x10\x05", 5), 26, "{ k = 5 }"},
        {"value then key", std::string("\x10\x05\x0a\x01k", 5), 26, "{ k = 5 }"},
        {"no key", std::string("\x10\x05", 2), 26, "{ [''] = 5 }"},
        {"no value", std::string("\x0a\x01k", 3), 26, "{ k = 0 }"},
        {"empty entry", "", 26, "{ [''] = 0 }"},
        {"key twice", std::string("\x0a\x01k\x0a\x01j\x10\x05", 8), 26, "{ j = 5 }"},
        {"unknown field inside", std::string("\x0a\x01k\x18\x07\x10\x05", 7), 26, "{ k = 5 }"},
        {"message value", std::string("\x08\x03\x12\x02\x08\x04", 6), 27, "{ [3] = { x = 4 } }"},
        {"message value missing", std::string("\x08\x03", 2), 27, "{ [3] = {} }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Builds the tag by hand: 26 << 3 | 2 = 210 = 0xd2. For fields 16 to 31 this value lies
        // between 128 and 255, so its top bit already serves as the varint continuation bit and
        // the second byte is 1. The length takes one byte, which limits an entry to 127 bytes.
        std::string bytes = std::string(1, static_cast<char>(c.field << 3 | 2)) + "\x01" +
                            std::string(1, static_cast<char>(c.entry.size())) + c.entry;
        auto parsed = ref.Parse("brakmor.test.AllKinds", bytes);
        SetBytes("WIRE", bytes);
        ASSERT_EQ(Run(std::string("local t = assert(pb.decode('brakmor.test.AllKinds', WIRE))\n"
                                  "local m = t.") +
                      (c.field == 26 ? "scores" : "by_id") + "\ncheck_eq(" + c.lua + ", m)\n" +
                      "OUT = assert(pb.encode('brakmor.test.AllKinds', t))"),
                  "");
        // Re-encoded canonically, protobuf reads the same map (less the skipped unknown field).
        parsed->DiscardUnknownFields();
        Same(*parsed, *ref.Parse("brakmor.test.AllKinds", GetBytes("OUT")));
    }
}

// proto3 enums are open: a number without a name is valid on the wire and has to survive a round
// trip. Only values with a name come back as strings, so one list can mix both, as { 7, "RED" }
// does.
TEST_F(PbTest, UnknownEnumNumbersStayNumbers) {
    EXPECT_EQ(Run(R"lua(
    local bytes = assert(pb.encode("brakmor.test.AllKinds", { f_enum = 42, colors = { 7, "RED" } }))
    local t = pb.decode("brakmor.test.AllKinds", bytes)
    assert(t.f_enum == 42); check_eq({ 7, "RED" }, t.colors)
  )lua"),
              "");
}

// Bad data must be reported by returning nil and a message, not by raising. pcall tells the two
// apart: ok stays true, and the result and message follow it.
TEST_F(PbTest, BadTablesReturnNilAndAMessageNamingTheField) {
    struct Case {
        const char* table;
        const char* message;  // expected part of the message
    };
    // Messages locate the value by its path: a dot for a submessage, a 1-based index for a list,
    // and the key in brackets for a map, quoted if it is a string. Several cases sit one step past
    // a limit, such as 2^31 for int32. 0/0 is NaN, which is neither below the minimum nor above
    // the maximum, so simple bounds checks don't catch it.
    const Case cases[] = {
        {"{ f_int32 = 'x' }", "field 'f_int32': number expected for int32, got string"},
        {"{ f_int32 = 1.5 }", "field 'f_int32': 1.5 is not an integer in the range of int32"},
        {"{ f_int32 = 2^31 }", "not an integer in the range of int32"},
        {"{ f_uint32 = -1 }", "not an integer in the range of uint32"},
        {"{ f_sfixed32 = 0/0 }", "not an integer in the range of sfixed32"},
        {"{ f_int64 = 2^63 }", "not an integer in the range of int64"},
        {"{ f_uint64 = -1 }", "not an integer in the range of uint64"},
        {"{ f_int64 = '12abc' }", "'12abc' is not a decimal integer in the range of int64"},
        {"{ f_int64 = '9223372036854775808' }", "not a decimal integer in the range of int64"},
        {"{ f_uint64 = '-1' }", "not a decimal integer in the range of uint64"},
        {"{ f_int64 = true }", "number or decimal string expected for int64, got boolean"},
        {"{ f_bool = 1 }", "field 'f_bool': boolean expected for bool, got number"},
        {"{ f_string = 5 }", "field 'f_string': string expected for string, got number"},
        {"{ f_double = '1' }", "number expected for double, got string"},
        {"{ f_enum = 'PURPLE' }", "'PURPLE' is not a value of enum brakmor.test.Color"},
        {"{ f_enum = {} }", "name or number expected for enum brakmor.test.Color, got table"},
        {"{ nested = 5 }", "field 'nested': table expected for brakmor.test.Point, got number"},
        {"{ nested = { label = false } }", "field 'nested.label': string expected"},
        {"{ points = { {}, { x = 'a' } } }", "field 'points[2].x': number expected"},
        {"{ packed_int32 = { 1, 'a' } }", "field 'packed_int32[2]': number expected"},
        {"{ packed_int32 = 3 }", "field 'packed_int32': list table expected"},
        {"{ names = { nil, 'b', 'c' } }", "field 'names[1]': list has a hole"},
        {"{ scores = { a = 'b' } }",
         "field 'scores[\"a\"]': number expected for int32, got string"},
        {"{ scores = { [1] = 2 } }", "field 'scores[1]': string expected for string, got number"},
        {"{ scores = 'x' }", "field 'scores': table of key -> value expected"},
        {"{ by_id = { [1.5] = {} } }",
         "field 'by_id[1.5]': 1.5 is not an integer in the range of int64"},
        {"{ by_id = { [3] = 4 } }",
         "field 'by_id[3]': table expected for brakmor.test.Point, got number"},
        {"{ stamp = { at = 'soon' } }", "field 'stamp.at': 'soon' is not a decimal integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        std::string code =
            std::string("local ok, r, e = pcall(pb.encode, 'brakmor.test.AllKinds', ") + c.table +
            ")\nassert(ok, 'raised: ' .. tostring(r))\n"
            "assert(r == nil and type(e) == 'string', 'no failure')\nMSG = e";
        ASSERT_EQ(Run(code), "");
        std::string msg = GetBytes("MSG");
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        // rfind with position 0 can match only at the start, so this is a starts-with test. The
        // case itself is looked for anywhere in the message.
        EXPECT_EQ(msg.rfind("pb.encode: brakmor.test.AllKinds: ", 0), 0u) << msg;
    }
}

// Covers wrong arguments rather than wrong field values. An enum's name counts as an unknown
// message type, and a missing argument is reported like nil.
TEST_F(PbTest, BadCallsReturnNilAndAMessage) {
    struct Case {
        const char* call;
        const char* message;
    };
    const Case cases[] = {
        {"pb.encode('brakmor.test.Nope', {})",
         "pb.encode: unknown message type 'brakmor.test.Nope'"},
        {"pb.decode('brakmor.test.Color', '')",
         "pb.decode: unknown message type 'brakmor.test.Color'"},
        {"pb.encode(1, {})", "pb.encode: message type name expected, got number"},
        {"pb.decode(nil, '')", "pb.decode: message type name expected, got nil"},
        {"pb.encode('brakmor.test.Point', 'x')",
         "pb.encode: brakmor.test.Point: table expected, got string"},
        {"pb.decode('brakmor.test.Point', {})",
         "pb.decode: brakmor.test.Point: bytes expected, got table"},
        {"pb.encode('brakmor.test.Point')",
         "pb.encode: brakmor.test.Point: table expected, got nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Each case is a complete call expression, so it is wrapped in a function for pcall. That
        // keeps a raised error apart from a returned nil.
        ASSERT_EQ(Run(std::string("local ok, r, e = pcall(function() return ") + c.call +
                      " end)\nassert(ok, tostring(r))\nassert(r == nil)\nMSG = e"),
                  "");
        EXPECT_EQ(GetBytes("MSG").find(c.message), 0u) << GetBytes("MSG");
    }
}

// The table contains itself, so only a depth limit can end the walk. That limit can't be made
// arbitrarily small: the test with hundreds of fields encodes and decodes 40 nested levels.
TEST_F(PbTest, CyclicTablesFailInsteadOfRecursingForever) {
    EXPECT_EQ(Run(R"lua(
    local n = { value = 1 }; n.child = n
    local r, e = pb.encode("brakmor.test.Node", n)
    assert(r == nil and e:find("nested too deep"), e)
  )lua"),
              "");
}

TEST_F(PbTest, BadBytesReturnNilAndAMessage) {
    struct Case {
        std::string type;
        std::string bytes;
        const char* message;
    };
    std::string deep;  // 150 nested Node.child messages
    // Builds from the inside out: each pass puts the bytes so far into a new field 1, with tag
    // 0x0a, a length and then the payload.
    for (int i = 0; i < 150; ++i) {
        std::string len;
        size_t n = deep.size();
        // Writes the length as a varint, seven bits at a time from the low end: 128 becomes 0x80
        // 0x01. The do-while matters in the first pass, where the length is 0 and must still
        // produce one byte.
        do {
            len += static_cast<char>((n & 0x7f) | (n > 0x7f ? 0x80 : 0));
            n >>= 7;
        } while (n);
        deep = "\x0a" + len + deep;
    }
    // Most of these declare more than they deliver, such as 0x1a 0x05 followed by two bytes
    // instead of five. The two nested cases differ in where the data ends: with length 1 the
    // submessage is complete but x has no value, so the error names nested.x; with length 2 and
    // one byte left, nested itself is cut. Three bytes of packed fixed32 fail because the length
    // is not a multiple of four.
    const Case cases[] = {
        {"brakmor.test.Point", "\x08", "field 'x': truncated or malformed varint"},
        {"brakmor.test.Point",
         "\x1a\x05"
         "ab",
         "field 'label': truncated string"},
        {"brakmor.test.Point", std::string(11, '\xff') + "\x01", "truncated or malformed tag"},
        {"brakmor.test.Point", std::string("\x00\x01", 2), "invalid field number 0"},
        {"brakmor.test.Point", "\x0f", "invalid wire type 7"},
        {"brakmor.test.Point", "\x0c", "unexpected end of group"},
        {"brakmor.test.Point", "\x1b\x08\x01", "truncated group"},
        {"brakmor.test.Point", "\x1b\x24", "mismatched end of group"},
        {"brakmor.test.Point", "\x2d\x01\x02", "truncated field"},
        {"brakmor.test.AllKinds", "\xaa\x01\x03\x01\x02\x03",
         "field 'packed_fixed32': packed fixed32 length"},
        {"brakmor.test.AllKinds", "\x8a\x01\x01\x08",
         "field 'nested.x': truncated or malformed varint"},
        {"brakmor.test.AllKinds", "\x8a\x01\x02\x08", "field 'nested': truncated message"},
        {"brakmor.test.AllKinds", "\xca\x01\x03\x08\x01\x10", "field 'points[1].y': truncated"},
        {"brakmor.test.AllKinds",
         "\xd2\x01\x04\x0a\x05"
         "ab",
         "field 'scores': truncated string"},
        {"brakmor.test.AllKinds", "\xd2\x01\x09", "field 'scores': truncated map entry"},
        {"brakmor.test.Node", deep, "nested too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SetBytes("WIRE", c.bytes);
        ASSERT_EQ(Run("local ok, r, e = pcall(pb.decode, '" + c.type +
                      "', WIRE)\nassert(ok, tostring(r))\nassert(r == nil, 'decoded')\nMSG = e"),
                  "");
        std::string msg = GetBytes("MSG");
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        EXPECT_EQ(msg.rfind("pb.decode: " + c.type + ": ", 0), 0u) << msg;
    }
}

// Cuts the message at each length from 0 up to one byte short of the whole. A cut between two
// fields leaves a valid shorter message, and length 0 is a valid empty one, so success is not
// wrong in itself. The module has to accept exactly the prefixes that protobuf accepts.
TEST_F(PbTest, EveryTruncationOfAValidMessageFailsCleanlyOrDecodesAPrefix) {
    auto full = ref.FromText("brakmor.test.AllKinds", std::string(kAllKindsText) + kMapsText);
    std::string bytes = full->SerializeAsString();
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::string cut = bytes.substr(0, n);
        SetBytes("WIRE", cut);
        ASSERT_EQ(Run("local ok, r, e = pcall(pb.decode, 'brakmor.test.AllKinds', WIRE)\n"
                      "assert(ok, tostring(r))\nassert(r ~= nil or type(e) == 'string')\n"
                      "OK = r ~= nil"),
                  "")
            << n;
        lua_getglobal(L, "OK");
        bool decoded = lua_toboolean(L, -1);
        lua_pop(L, 1);
        // Uses New and ParseFromString directly, since Reference::Parse would report each rejected
        // prefix as a test failure.
        auto m = ref.New("brakmor.test.AllKinds");
        EXPECT_EQ(decoded, m->ParseFromString(cut)) << "cut at " << n;
    }
}

TEST_F(PbTest, LoadRejectsBadSetsAndAcceptsAnyFileOrder) {
    gp::FileDescriptorSet set;
    ASSERT_TRUE(set.ParseFromString(DescriptorSet::Get().bytes));
    gp::FileDescriptorSet reversed;
    // Puts files ahead of their imports, so the loader has to work out the dependency order by
    // itself.
    for (int i = set.file_size() - 1; i >= 0; --i) *reversed.add_file() = set.file(i);
    gp::FileDescriptorSet missing;
    for (const auto& f : set.file()) {
        // Keeps kinds.proto without the common.proto it imports.
        if (f.name() == "kinds.proto") *missing.add_file() = f;
    }
    gp::FileDescriptorSet clash;
    // Becomes a copy of the first file under the same name but with one more field, so its content
    // disagrees with the file that is already loaded when this case runs.
    auto* f = clash.add_file();
    *f = set.file(0);
    f->mutable_message_type(0)->add_field()->set_name("extra");

    // The fixture's state has already loaded the whole set, where the missing import would be
    // found. Only a state with nothing loaded can show that failure.
    lua_State* fresh = luaL_newstate();
    luaL_openlibs(fresh);
    lua_pushcfunction(fresh, bridge::PbModule::Open);
    lua_call(fresh, 0, 0);
    struct Case {
        std::string bytes;
        bool ok;
        const char* message;
    };
    // The order of the cases is part of the test. The set with the missing import must come before
    // any successful load, the full set after the reversed one checks that loading the same files
    // again is accepted, and the clash needs the original files in place.
    const Case cases[] = {
        {"not a descriptor set", false, "pb.load: bytes are not a serialized FileDescriptorSet"},
        {missing.SerializeAsString(), false,
         "imports common.proto, which is neither in the set nor loaded"},
        {reversed.SerializeAsString(), true, ""},
        {set.SerializeAsString(), true, ""},
        {clash.SerializeAsString(), false, "pb.load: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        lua_getglobal(fresh, "pb");
        lua_getfield(fresh, -1, "load");
        lua_pushlstring(fresh, c.bytes.data(), c.bytes.size());
        // Two results are requested, so Lua pads a single true with nil. Index -2 is then the
        // outcome, and -1 the message if there is one.
        ASSERT_EQ(lua_pcall(fresh, 1, 2, 0), 0);
        EXPECT_EQ(lua_toboolean(fresh, -2) != 0, c.ok);
        if (!c.ok) {
            ASSERT_TRUE(lua_isstring(fresh, -1));
            EXPECT_NE(std::string(lua_tostring(fresh, -1)).find(c.message), std::string::npos)
                << lua_tostring(fresh, -1);
        }
        // Drops the results and the pb table, so each case starts with an empty stack.
        lua_settop(fresh, 0);
    }
    ASSERT_EQ(luaL_dostring(fresh, "return pb.load(42)"), 0);
    EXPECT_FALSE(lua_toboolean(fresh, -2));
    lua_settop(fresh, 0);
    // After the reordered load the types work.
    ASSERT_EQ(
        luaL_dostring(
            fresh,
            "return pb.decode('brakmor.test.Point', pb.encode('brakmor.test.Point', {x = 4})).x"),
        0);
    // The decoded x is on top of the stack, left there by the chunk's return.
    EXPECT_EQ(lua_tonumber(fresh, -1), 4);
    lua_close(fresh);
}

// Field numbers up to 301 need both one-byte tags, up to field 15, and two-byte tags from 16 on.
TEST_F(PbTest, MessagesWithHundredsOfFieldsRoundTrip) {
    // Built in code: message Many { int32 f1 = 1; ... int32 f300 = 300; Many next = 301; }
    gp::FileDescriptorSet set;
    gp::FileDescriptorProto* file = set.add_file();
    file->set_name("many.proto");
    file->set_package("brakmor.many");
    file->set_syntax("proto3");
    gp::DescriptorProto* msg = file->add_message_type();
    msg->set_name("Many");
    for (int i = 1; i <= 300; ++i) {
        gp::FieldDescriptorProto* f = msg->add_field();
        f->set_name("f" + std::to_string(i));
        f->set_number(i);
        f->set_label(gp::FieldDescriptorProto::LABEL_OPTIONAL);
        f->set_type(gp::FieldDescriptorProto::TYPE_INT32);
    }
    gp::FieldDescriptorProto* next = msg->add_field();
    next->set_name("next");
    next->set_number(301);
    next->set_label(gp::FieldDescriptorProto::LABEL_OPTIONAL);
    next->set_type(gp::FieldDescriptorProto::TYPE_MESSAGE);
    // The leading dot marks a fully qualified name. The field has its own message as its type,
    // which allows nesting to any depth the module permits.
    next->set_type_name(".brakmor.many.Many");
    SetBytes("MANY", set.SerializeAsString());
    // Field i at level k holds i * k, so values differ between levels and between the fields of
    // one level: f300 is 300 at the first level and 12000 at the fortieth. A value stored in the
    // wrong slot or level would show up in the comparison.
    ASSERT_EQ(Run(R"lua(
    assert(pb.load(MANY))
    local function level(k, depth)
      local t = {}
      for i = 1, 300 do t["f" .. i] = i * k end
      if depth > 1 then t.next = level(k + 1, depth - 1) end
      return t
    end
    WANT = level(1, 40)
    OUT = assert(pb.encode("brakmor.many.Many", WANT))
    check_eq(WANT, assert(pb.decode("brakmor.many.Many", OUT)))
  )lua"),
              "");
    // A separate pool, because the fixture's ref knows only the types compiled by protoc.
    Reference many(set.SerializeAsString());
    auto parsed = many.Parse("brakmor.many.Many", GetBytes("OUT"));
    const gp::Message* m = parsed.get();
    // Walks down the chain of next messages and checks the first and last integer field of each.
    // For an unset field GetMessage returns a default instance and not null, so a missing level
    // shows up as 0 where depth is expected.
    for (int depth = 1; depth <= 40; ++depth) {
        ASSERT_NE(m, nullptr);
        const gp::Reflection* r = m->GetReflection();
        const gp::Descriptor* d = m->GetDescriptor();
        EXPECT_EQ(r->GetInt32(*m, d->FindFieldByNumber(1)), depth);
        EXPECT_EQ(r->GetInt32(*m, d->FindFieldByNumber(300)), 300 * depth);
        m = depth < 40 ? &r->GetMessage(*m, d->FindFieldByNumber(301)) : nullptr;
    }
    EXPECT_EQ(GetBytes("OUT"), parsed->SerializeAsString());
}

TEST_F(PbTest, EnumNamesEncodeAsTheirNumbersInSmallAndLargeEnums) {
    // Small enums find a name by its string's identity, large ones through a table: both must
    // agree with the numbers, for literal names and for names built at run time.
    gp::FileDescriptorSet set;
    gp::FileDescriptorProto* file = set.add_file();
    file->set_name("enums.proto");
    file->set_package("brakmor.enums");
    file->set_syntax("proto3");
    for (int count : {4, 40}) {
        gp::EnumDescriptorProto* e = file->add_enum_type();
        e->set_name("E" + std::to_string(count));
        // Without this option protobuf rejects an enum in which two names share a number, as the
        // alias below does.
        e->mutable_options()->set_allow_alias(true);
        for (int i = 0; i < count; ++i) {
            gp::EnumValueDescriptorProto* v = e->add_value();
            v->set_name("E" + std::to_string(count) + "_V" + std::to_string(i));
            // proto3 requires the first value to be 0. The others run -15, -5, 5 and so on, which
            // gives negative numbers and gaps, so a name's position can't pass for its number.
            v->set_number(i == 0 ? 0 : 10 * i - 25);
        }
        gp::EnumValueDescriptorProto* alias = e->add_value();
        alias->set_name("E" + std::to_string(count) + "_ALIAS");
        // The same number as _V2, -5, so two names must encode identically.
        alias->set_number(10 * 2 - 25);
    }
    gp::DescriptorProto* msg = file->add_message_type();
    msg->set_name("Holder");
    // One repeated field per enum, which lets a single encode call cover all names of that enum.
    // The enum's size doubles as the field number.
    for (int count : {4, 40}) {
        gp::FieldDescriptorProto* f = msg->add_field();
        f->set_name("e" + std::to_string(count));
        f->set_number(count);
        f->set_label(gp::FieldDescriptorProto::LABEL_REPEATED);
        f->set_type(gp::FieldDescriptorProto::TYPE_ENUM);
        f->set_type_name(".brakmor.enums.E" + std::to_string(count));
    }
    SetBytes("ENUMS", set.SerializeAsString());
    // Encodes the list once by name and once by number and requires equal bytes. The rejected
    // names are near misses: a bare prefix, the wrong case and an empty string. find is called in
    // plain mode because the dots in the type name would otherwise act as pattern characters.
    EXPECT_EQ(Run(R"lua(
    assert(pb.load(ENUMS))
    for _, count in ipairs({ 4, 40 }) do
      local field, byName, byNumber = "e" .. count, {}, {}
      for i = 0, count - 1 do
        -- Every other name is put together at run time, not taken from a literal.
        byName[#byName + 1] = i % 2 == 0 and ("E" .. count .. "_V" .. i) or table.concat({ "E", count, "_V", i })
        byNumber[#byNumber + 1] = i == 0 and 0 or 10 * i - 25
      end
      byName[#byName + 1] = "E" .. count .. "_ALIAS"
      byNumber[#byNumber + 1] = -5
      local a = assert(pb.encode("brakmor.enums.Holder", { [field] = byName }))
      local b = assert(pb.encode("brakmor.enums.Holder", { [field] = byNumber }))
      assert(a == b, "names and numbers encode differently in E" .. count)
      for _, bad in ipairs({ "E" .. count .. "_V", "e" .. count .. "_V1", "" }) do
        local r, e = pb.encode("brakmor.enums.Holder", { [field] = { bad } })
        assert(r == nil and e:find("is not a value of enum brakmor.enums.E" .. count, 1, true), e)
      end
    end
  )lua"),
              "");
}

// newproxy(true), a Lua 5.1 function, creates a userdata with its own metatable, which that
// version needs for __gc. Five such objects become garbage in each of 3000 rounds, so collections
// fall at many points, including inside the outer call. The inner message is 300 letters g, so any
// overlap would change the outer bytes. The last assertion makes sure finalizers really ran, as
// the loop would prove nothing otherwise.
TEST_F(PbTest, EncodingFromFinalizersDoesNotDisturbAnEncodeInProgress) {
    // The collector may run finalizers while pb.encode pushes its result; those that encode too
    // must not write into the buffer the outer call is about to copy.
    EXPECT_EQ(Run(R"lua(
    local inner = 0
    local function garbage()
      local p = newproxy(true)
      getmetatable(p).__gc = function()
        inner = inner + 1
        assert(pb.encode("brakmor.test.Point", { label = string.rep("g", 300) }))
      end
    end
    local want = pb.encode("brakmor.test.AllKinds", all_kinds(false))
    for i = 1, 3000 do
      for j = 1, 5 do garbage() end
      local got = pb.encode("brakmor.test.AllKinds", all_kinds(false))
      assert(got == want, "corrupted at " .. i)
    end
    collectgarbage()
    assert(inner > 0, "no finalizer ran")
  )lua"),
              "");
}

}  // namespace
