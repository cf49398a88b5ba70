// Conversions between C++ and Lua values, as one table of cases: each type round-trips
// through a bound function, its wrong-type argument names the function, position and expected
// type, and nil is none where the type allows it.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge/record_convert.h"
#include "bridge_test_types.h"

namespace bridgetest {
namespace {

// Serializes a Lua value with sorted table keys, so a case can state its expected result.
constexpr const char* kSerializer = R"lua(
function ser(v)
  if type(v) ~= "table" then
    if type(v) == "string" then return string.format("%q", v) end
    return tostring(v)
  end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. "=" .. ser(v[k]) end
  return "{" .. table.concat(parts, ",") .. "}"
end
)lua";

// Holds no data; it only gives bridge::Class a type to register, so the loose functions below can
// be called as Conv.i32, Conv.str and so on.
struct ConvTag {};

// A record that crosses as a table: id is required, label keeps its default when absent.
struct Entry {
    // Required by the conversion below: a table without id raises an error and does not fall back
    // to this 0.
    int id = 0;
    // This default survives a missing key and also a value of the wrong type: {id = 1, label = {}}
    // comes back with label "none".
    std::string label = "none";
};

// A value the scripts hand over untyped, as event parameters are.
using Untyped =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, bridge::LuaRef>;

}  // namespace
}  // namespace bridgetest

// The specialization has to come before BindConversions, whose "entry" lambda uses it, and outside
// namespace bridgetest, because a member of bridge can only be specialized from a namespace that
// encloses it. The first argument is the text a bad value is reported with: Conv.entry(3) raises
// "(entry table {id = number} expected)".
template <>
struct bridge::Convert<bridgetest::Entry>
    : bridge::RecordConvert<"entry table {id = number}", bridgetest::Entry,
                            bridge::Required<"id", &bridgetest::Entry::id>,
                            bridge::Optional<"label", &bridgetest::Entry::label>> {};

namespace bridgetest {
namespace {

// Most functions return their argument, so one call tests both reading from Lua and pushing back.
// Those that take an object, function or table return something derived from it, with a marker
// such as "null", "empty" or -1 for none, which tells an accepted nil from an error. The parameter
// type alone picks the conversion: -7.9 reads as -7 for int32, while 2^53 + 2 passed to i64 comes
// back as the string "9007199254740994".
void BindConversions(bridge::LuaState& lua) {
    bridge::Class<ConvTag>(lua, "Conv")
        .Static("i8", [](std::int8_t v) { return v; })
        .Static("i32", [](std::int32_t v) { return v; })
        .Static("u16", [](std::uint16_t v) { return v; })
        .Static("u32", [](std::uint32_t v) { return v; })
        .Static("i64", [](std::int64_t v) { return v; })
        .Static("u64", [](std::uint64_t v) { return v; })
        .Static("f32", [](float v) { return v; })
        .Static("f64", [](double v) { return v; })
        .Static("bool", [](bool v) { return v; })
        .Static("str", [](const std::string& v) { return v; })
        .Static("view", [](std::string_view v) { return std::string(v) + "!"; })
        .Static("cstr", [](const char* v) { return std::string(v).size(); })
        .Static("bytes",
                [](const bridge::Bytes& b) {
                    // Reversing shows that the whole length crossed: 'a\0b' must return as 'b\0a',
                    // whereas a conversion that stopped at the zero byte would give just 'a'.
                    bridge::Bytes out(b.rbegin(), b.rend());
                    return out;
                })
        .Static("ints", [](std::vector<int> v) { return v; })
        .Static("strings", [](const std::vector<std::string>& v) { return v; })
        .Static("map", [](std::map<std::string, int> m) { return m; })
        .Static("color", [](Color c) { return c; })
        .Static("opt", [](std::optional<int> v) { return v; })
        .Static("node", [](Node* n) { return n ? n->Name() : std::string("null"); })
        .Static("noderef", [](const Node& n) { return n.Name(); })
        .Static("handle", [](base::Handle<Node> h) { return h ? h->Name() : std::string("empty"); })
        .Static("shared",
                [](std::shared_ptr<Record> r) { return r ? r->key : std::string("null"); })
        .Static("vec", [](Vec2 v) { return v.x + v.y; })
        .Static("fn", [](bridge::LuaFunction f) { return f ? f.Call<int>(20) : -1; })
        .Static("tbl", [](bridge::LuaTable t) { return t ? t.Get<int>("n") : -1; })
        .Static("delegate", [](std::function<int(int)> f) { return f ? f(5) : -1; })
        .Static("pair", [](int a) { return std::make_tuple(a, std::to_string(a)); })
        .Static("none", []() { return std::optional<std::string>(); })
        .Static("nothing", []() {})
        .Static("entry",
                [](Entry e) {
                    // The change shows that the result is built from the C++ value and is not the
                    // caller's table handed back: {id = 1} returns as {id=2,label="none"}.
                    e.id += 1;
                    return e;
                })
        // Which alternative a value reads as, and the value pushed back.
        .Static("untyped", [](const Untyped& v) { return std::make_tuple(int(v.index()), v); });
    // The lambda returns a Self marker and no Record, leaving it to the bridge to push the
    // receiver. The last row of the table checks this with r:Self() == r.
    bridge::Class<Record>(lua, "Record").Method("Self", [](Record&) { return bridge::Self{}; });
}

struct Case {
    // Pasted between "return ser(" and ")", so it must be an expression. ser takes one parameter
    // and drops further results, which is why calls with several results are wrapped in braces, as
    // in {Conv.pair(8)}.
    const char* call;      // Lua expression
    // A successful result must match in full. ser puts strings in quotes, so "\"5\"" from
    // Conv.str(5) means a string and "42" from Conv.i32('42') means a number.
    const char* expected;  // ser() of the result, or a substring of the error
    bool error = false;
};

// GoogleTest finds this overload through the namespace of Case and names a failing row by its Lua
// call. Without it the parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.call;
}

// WithParamInterface adds GetParam to the existing fixture; TestWithParam would bring in a second
// testing::Test base.
class Conversion : public BridgeTest, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        // Has to run first, since the lines below already use lua().
        BridgeTest::SetUp();
        BindConversions(lua());
        // Defines the global ser that each row's code calls.
        lua().DoString(kSerializer);
        node_ = std::make_unique<Node>("alice");
        // The script receives a raw pointer, so node_ stays the owner and must live as long as the
        // rows use alice.
        lua().Set("alice", node_.get());
        gone_ = std::make_unique<Node>("gone");
        lua().Set("gone", gone_.get());
        // Destroyed only after the script got its value, so gone refers to an object that ended
        // while Lua still held it. Reading it as Node* raises "object was destroyed", while
        // reading it as a Handle gives an empty one.
        gone_->Destroy();
    }
    std::unique_ptr<Node> node_;
    // Keeps the C++ object allocated after Destroy, until the fixture goes away.
    std::unique_ptr<Node> gone_;
};

// Runs once per row of the table below. For Case{"Conv.i32(42)", "42"} the code is "return
// ser(Conv.i32(42))" and the string it returns is compared with "42".
TEST_P(Conversion, RoundTripsOrNamesTheBadArgument) {
    const Case& c = GetParam();
    const std::string code = std::string("return ser(") + c.call + ")";
    if (c.error) {
        // Stays empty if nothing is raised. The search for the expected text then finds nothing,
        // so an error row whose call succeeds fails the test.
        std::string err;
        try {
            lua().DoString(code);
        } catch (const bridge::LuaError& e) {
            err = e.Message();
        }
        // A substring search lets a row give just the part it cares about, such as "number out of
        // range", and ignores whatever surrounds it in the message.
        EXPECT_NE(err.find(c.expected), std::string::npos) << c.call << " raised: '" << err << "'";
    } else {
        std::string got;
        // An unexpected error is recorded without ending the test; got then stays empty and the
        // comparison below fails as well.
        EXPECT_NO_THROW(got = lua().DoString<std::string>(code)) << c.call;
        EXPECT_EQ(got, c.expected) << c.call;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Conversion, ::testing::Values(
    // integers: truncated toward zero, range-checked, strict about type
    Case{"Conv.i32(42)", "42"},
    Case{"Conv.i32(-7.9)", "-7"},
    Case{"Conv.i32('42')", "42"},  // coerced as luaL_checknumber does
    Case{"Conv.i32('4x')", "bad argument #1 to 'Conv.i32' (number expected, got string)", true},
    Case{"Conv.i32(nil)", "bad argument #1 to 'Conv.i32' (number expected, got nil)", true},
    Case{"Conv.i32()", "(number expected, got no value)", true},
    Case{"Conv.i32(2^31)", "bad argument #1 to 'Conv.i32' (number out of range)", true},
    Case{"Conv.i32(-2^31)", "-2147483648"},
    Case{"Conv.i8(200)", "number out of range", true},
    Case{"Conv.u16(65535)", "65535"},
    Case{"Conv.u32(-1)", "number out of range", true},
    Case{"Conv.u32(4294967295)", "4294967295"},
    // 64-bit: exact numbers up to 2^53, decimal strings beyond, both accepted back
    Case{"Conv.i64(2^53) == 2^53", "true"},
    Case{"Conv.i64(-2^53) == -2^53", "true"},
    Case{"Conv.i64(2^53 + 2)", "\"9007199254740994\""},
    Case{"Conv.i64('9223372036854775807')", "\"9223372036854775807\""},
    Case{"Conv.i64('-9223372036854775808')", "\"-9223372036854775808\""},
    Case{"Conv.i64('9223372036854775808')", "(integer out of range)", true},
    Case{"Conv.i64('12x')", "(integer out of range)", true},
    Case{"Conv.i64(true)", "(number expected, got boolean)", true},
    Case{"Conv.u64('18446744073709551615')", "\"18446744073709551615\""},
    Case{"Conv.u64(-1)", "(integer out of range)", true},
    // reals
    Case{"Conv.f64(1.5)", "1.5"},
    Case{"Conv.f32(0.25)", "0.25"},
    Case{"Conv.f64('1.5')", "1.5"},
    Case{"Conv.f64({})", "bad argument #1 to 'Conv.f64' (number expected, got table)", true},
    // booleans: only true and false
    Case{"Conv.bool(false)", "false"},
    Case{"Conv.bool(1)", "bad argument #1 to 'Conv.bool' (boolean expected, got number)", true},
    Case{"Conv.bool(nil)", "(boolean expected, got nil)", true},
    // strings (a number is coerced, as luaL_checkstring does)
    Case{"Conv.str('hi')", "\"hi\""},
    Case{"Conv.str(5)", "\"5\""},
    Case{"Conv.str(true)", "bad argument #1 to 'Conv.str' (string expected, got boolean)", true},
    Case{"Conv.view('hi')", "\"hi!\""},
    Case{"Conv.cstr('four')", "4"},
    Case{"Conv.cstr({})", "(string expected, got table)", true},
    // byte arrays are Lua strings, embedded zeros included
    Case{"Conv.bytes('a\\0b')", "\"b\\0a\""},
    Case{"Conv.bytes({})", "bad argument #1 to 'Conv.bytes' (string expected, got table)", true},
    // lists and string lists are tables
    Case{"Conv.ints({3, 1, 2})", "{1=3,2=1,3=2}"},
    Case{"Conv.ints({})", "{}"},
    Case{"Conv.ints({1, 'x'})", "list of number expected, item 2 is string", true},
    Case{"Conv.ints(5)", "bad argument #1 to 'Conv.ints' (table expected, got number)", true},
    Case{"Conv.strings({'a', 'b'})", "{1=\"a\",2=\"b\"}"},
    Case{"Conv.strings({'a', false})", "list of string expected, item 2 is boolean", true},
    Case{"Conv.map({a = 1, b = 2})", "{a=1,b=2}"},
    Case{"Conv.map({1})", "table of string keys", true},
    // enums are integers
    Case{"Conv.color(4)", "4"},
    Case{"Conv.color('Blue')", "(number expected, got string)", true},
    // nil for none
    Case{"Conv.opt(nil)", "nil"},
    Case{"Conv.opt(3)", "3"},
    Case{"Conv.opt('x')", "(number expected, got string)", true},
    Case{"Conv.none()", "nil"},
    Case{"Conv.nothing()", "nil"},
    // bound objects by pointer, reference, handle, shared_ptr and value
    Case{"Conv.node(alice)", "\"alice\""},
    Case{"Conv.node(Sprite.new('sp'))", "\"sp\""},
    Case{"Conv.node(nil)", "\"null\""},
    Case{"Conv.node({})", "bad argument #1 to 'Conv.node' (Node expected, got table)", true},
    Case{"Conv.node(Record.new())", "(Node expected, got Record)", true},
    Case{"Conv.node(gone)", "object was destroyed", true},
    Case{"Conv.noderef(alice)", "\"alice\""},
    Case{"Conv.noderef(nil)", "bad argument #1 to 'Conv.noderef' (Node expected, got nil)", true},
    Case{"Conv.handle(alice)", "\"alice\""},
    Case{"Conv.handle(gone)", "\"empty\""},
    Case{"Conv.handle(nil)", "\"empty\""},
    Case{"Conv.handle(5)", "(Node expected, got number)", true},
    Case{"Conv.shared(Record.new('k', 1))", "\"k\""},
    Case{"Conv.shared(nil)", "\"null\""},
    Case{"Conv.shared(Vec2.new(1, 2))", "(Record expected, got Vec2)", true},
    Case{"Conv.vec(Vec2.new(1, 2))", "3"},
    Case{"Conv.vec(alice)", "(Vec2 expected, got Node)", true},
    // functions and tables
    Case{"Conv.fn(function(x) return x + 1 end)", "21"},
    Case{"Conv.fn(nil)", "-1"},
    Case{"Conv.fn(5)", "bad argument #1 to 'Conv.fn' (function expected, got number)", true},
    Case{"Conv.tbl({n = 7})", "7"},
    Case{"Conv.tbl(nil)", "-1"},
    Case{"Conv.tbl('x')", "(table expected, got string)", true},
    Case{"Conv.delegate(function(x) return x * 3 end)", "15"},
    Case{"Conv.delegate(nil)", "-1"},
    Case{"Conv.delegate(true)", "(function expected, got boolean)", true},
    // several results
    Case{"{Conv.pair(8)}", "{1=8,2=\"8\"}"},
    // records as tables of named fields
    Case{"Conv.entry({id = 1, label = 'a'})", "{id=2,label=\"a\"}"},
    Case{"Conv.entry({id = 1})", "{id=2,label=\"none\"}"},
    Case{"Conv.entry({id = 1, label = {}})", "{id=2,label=\"none\"}"},
    Case{"Conv.entry({label = 'a'})", "bad argument #1 to 'Conv.entry' (entry table {id = number} expected)", true},
    Case{"Conv.entry(3)", "(entry table {id = number} expected)", true},
    // untyped values, by their Lua type
    Case{"{Conv.untyped(nil)}", "{1=0}"},
    Case{"{Conv.untyped(false)}", "{1=1,2=false}"},
    Case{"{Conv.untyped(3)}", "{1=2,2=3}"},
    Case{"{Conv.untyped(-2^52)}", "{1=2,2=-4.5035996273705e+15}"},
    Case{"{Conv.untyped(2^53)}", "{1=3,2=9.007199254741e+15}"},
    Case{"{Conv.untyped(0.5)}", "{1=3,2=0.5}"},
    Case{"{Conv.untyped('12')}", "{1=4,2=\"12\"}"},
    Case{"{Conv.untyped({n = 1})}", "{1=5,2={n=1}}"},
    // a member returning Self hands back the value it was called on
    Case{"(function() local r = Record.new() return r:Self() == r end)()", "true"}));
// clang-format on

TEST_F(BridgeTest, ResultsReadLenientlyIntoTheRequestedType) {
    lua().DoString(
        "function five() return 5 end function word() return 'w' end function two() return 1, 'b' "
        "end");
    EXPECT_EQ(lua().Call<int>("five"), 5);
    EXPECT_EQ(lua().Call<std::string>("five"), "5");  // coerced as Lua does
    // A result of the wrong type reads as the type's empty value, where the same mismatch in an
    // argument raises an error.
    EXPECT_EQ(lua().Call<int>("word"), 0);
    // Asking for an optional tells a mismatch apart from a real 0.
    EXPECT_EQ(lua().Call<std::optional<int>>("word"), std::nullopt);
    EXPECT_EQ(lua().Call<std::optional<int>>("five"), 5);
    // A tuple takes one Lua result per element, in order: 1 goes to a and 'b' to b.
    auto [a, b] = lua().Call<std::tuple<int, std::string>>("two");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, "b");
    // A string is no list, so the result is an empty vector, not one holding "w".
    EXPECT_EQ(lua().Call<std::vector<std::string>>("word"), std::vector<std::string>{});
}

TEST_F(BridgeTest, LargeIntegersCrossAsStringsAndBack) {
    lua().Set("big", std::int64_t{9007199254740993});  // 2^53 + 1: not exact as a double
    lua().Set("small", std::int64_t{-42});
    // As a double, 2^53 + 1 would round to 9007199254740992, so the value crosses as decimal text.
    // Checking the type and the digits together catches both a number and a rounded string.
    EXPECT_EQ(lua().DoString<std::string>("return type(big) .. ':' .. big"),
              "string:9007199254740993");
    EXPECT_EQ(lua().DoString<std::string>("return type(small)"), "number");
    // The decimal string is parsed back to the exact integer, so no digit is lost on the round
    // trip.
    EXPECT_EQ(lua().Get<std::int64_t>("big"), 9007199254740993);
    EXPECT_EQ(lua().Get<std::uint64_t>("small"), 0u);  // negative does not fit
}

TEST_F(BridgeTest, CppCallbacksCrossAsFunctions) {
    int seen = 0;
    // Captures seen by reference, so Lua may call cb only while this test's local is alive.
    std::function<int(int)> cb = [&seen](int x) {
        seen = x;
        return x * 2;
    };
    lua().Set("cb", cb);
    EXPECT_EQ(lua().DoString<int>("return cb(21)"), 42);
    EXPECT_EQ(seen, 21);
    // A plain std::function has no bound name to report, so its argument errors say 'callback'
    // where a bound function would give its own name.
    EXPECT_NE(
        ErrorOf("cb('x')").find("bad argument #1 to 'callback' (number expected, got string)"),
        std::string::npos);
}

}  // namespace
}  // namespace bridgetest
