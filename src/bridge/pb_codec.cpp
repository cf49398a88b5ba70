/*
 * Converts between Lua tables and protobuf wire bytes, driven by message descriptors, with field
 * names fetched from an intern table by slot. Encoding walks a message's fields, turns each Lua
 * value into raw bits or a borrowed string and appends it to a shared output buffer, opening and
 * closing length prefixes around nested data. Decoding reads tags in a loop and fills a table
 * through a frame that remembers which list is open on the stack. Both directions report failure
 * by storing a message and returning false; callers add path parts while unwinding, and Error
 * joins them.
 */
#include "bridge/pb_codec.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <lua.hpp>
#include <string_view>

#include "bridge/pb_wire.h"

namespace bridge {

namespace {

// protobuf's own recursion limit; it also stops cyclic tables on encode.
constexpr int kMaxDepth = 100;
// Up to 2^53 a double holds every integer exactly. Beyond it neighbours collapse (9007199254740993
// has no double), so larger 64-bit values travel as decimal strings.
constexpr int64_t kExactLimit = int64_t{1} << 53;
// Stack slots one level of decoding may use: its table, an open list, a field name, a value, a
// table being merged into, oneof bookkeeping and a map entry's key and value.
constexpr int kDecodeSlots = 12;
// Fields of a message whose values the encoder may keep on the stack at once.
constexpr size_t kKeptFields = 64;

using namespace pbwire;

// Exact conversions of an integral double within [lo, end); false for anything else, NaN
// included. The callers' slow paths then explain the failure.
constexpr double kMinI32 = -2147483648.0, kEndI32 = 2147483648.0, kEndU32 = 4294967296.0;
// The upper bounds are exclusive because INT64_MAX and UINT64_MAX have no exact double, while 2^63
// and 2^64 do.
constexpr double kMinI64 = -9223372036854775808.0, kEndI64 = 9223372036854775808.0;
constexpr double kEndU64 = 18446744073709551616.0;

// Stores the sign-extended 64-bit pattern, so -1 becomes all one bits. The result in out is
// written only on success, which lets a caller retry through ToInteger.
inline bool SignedOf(double d, double lo, double end, uint64_t* out) {
    // Written as a negated conjunction so that NaN, for which each comparison is false, is
    // rejected too. The range must be checked before the cast, since casting an out-of-range
    // double to an integer is undefined.
    if (!(d >= lo && d < end)) return false;
    int64_t i = static_cast<int64_t>(d);
    // The round trip catches fractions: 1.5 casts to 1, which converts back to 1.0 and differs.
    if (static_cast<double>(i) != d) return false;
    *out = static_cast<uint64_t>(i);
    return true;
}

// The unsigned twin of SignedOf, needed because values from 2^63 up to 2^64 do not fit the signed
// cast.
inline bool UnsignedOf(double d, double end, uint64_t* out) {
    if (!(d >= 0 && d < end)) return false;
    uint64_t u = static_cast<uint64_t>(d);
    if (static_cast<double>(u) != d) return false;
    *out = u;
    return true;
}

// Writes one value of the given wire type; the caller has reserved room for it.
inline uint8_t* WriteValue(uint8_t* p, uint8_t wireType, uint64_t bits, const char* str,
                           size_t len) {
    switch (wireType) {
        case kVarint:
            return WriteVarint(p, bits);
        case kFixed32:
            // Keeps the low 32 bits, so a sign-extended negative value comes out as its 32-bit
            // two's complement form.
            return WriteFixed32(p, static_cast<uint32_t>(bits));
        case kFixed64:
            return WriteFixed64(p, bits);
        default:
            // The length-delimited case ignores bits and writes the length followed by the bytes,
            // so the reserved room must cover len as well as the varint.
            p = WriteVarint(p, len);
            if (len) std::memcpy(p, str, len);
            return p + len;
    }
}

// Joins message parts; g++ 12 warns falsely (-Wrestrict) on "literal" + std::string.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out.append(p);
    return out;
}

}  // namespace

// Pushes a number when a double is exact and a decimal string otherwise, so Lua code can receive
// either type for the same field. 9007199254740992 arrives as a number and 9007199254740993 as a
// string. ToInteger accepts both forms for 64-bit fields, so decoded values can be encoded again.
void PbPushInt64(lua_State* L, int64_t v) {
    if (v >= -kExactLimit && v <= kExactLimit) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return;
    }
    // The longest result, "-9223372036854775808", takes 20 characters, so to_chars cannot run out
    // of room. It writes no terminator, hence the explicit length below.
    char text[24];
    auto r = std::to_chars(text, text + sizeof text, v);
    lua_pushlstring(L, text, static_cast<size_t>(r.ptr - text));
}

void PbPushUInt64(lua_State* L, uint64_t v) {
    // Only the upper limit needs a test, as there are no negative values here.
    if (v <= static_cast<uint64_t>(kExactLimit)) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return;
    }
    char text[24];
    auto r = std::to_chars(text, text + sizeof text, v);
    lua_pushlstring(L, text, static_cast<size_t>(r.ptr - text));
}

// The intern index is used again at varying stack heights, so it must be an absolute or pseudo
// index, not one relative to the top. The buffer is held by plain pointer and must stay alive
// while encoding; the decoding methods do not touch it.
PbCodec::PbCodec(lua_State* L, int internIndex, PbBuffer* out)
    : L_(L), intern_(internIndex), out_(out) {}

// Path parts are added from the innermost outwards while calls unwind, so they are read in
// reverse. Parts "[2]", "items", "order" give "order.items[2]": names are joined with a dot, while
// parts starting with a bracket attach directly.
std::string PbCodec::Error() const {
    std::string where;
    for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
        if (!where.empty() && (*it)[0] != '[') where += '.';
        where += *it;
    }
    return where.empty() ? error_ : "field '" + where + "': " + error_;
}

// Returns false so that a failing check can store its message and leave in one statement. A later
// call replaces the earlier message.
bool PbCodec::Fail(std::string what) {
    error_ = std::move(what);
    return false;
}

// Words a mismatch such as "table expected for pkg.Item, got string". The type is the Lua type
// code the caller already fetched.
bool PbCodec::TypeError(const PbField& f, int type, const char* expected) {
    std::string what = expected;
    what += " expected for ";
    // A map's message is its key and value entry type, whose name would mean little to a Lua
    // author, so maps fall through to the kind name.
    what += f.enumType              ? "enum " + f.enumType->fullName
            : f.message && !f.isMap ? f.message->fullName
                                    : PbKindName(f.kind);
    what += ", got ";
    what += lua_typename(L_, type);
    return Fail(std::move(what));
}

// Call this after the nested failure has added its own parts, or Error prints the path in the
// wrong order. The stack is left as it was found.
void PbCodec::AddPathField(const PbField& f) {
    lua_rawgeti(L_, intern_, f.nameSlot);
    size_t len = 0;
    const char* s = lua_tolstring(L_, -1, &len);
    path_.emplace_back(s ? s : "?", s ? len : 1);
    lua_pop(L_, 1);
}

// Indexes are one-based, matching the Lua list the message refers to.
void PbCodec::AddPathIndex(size_t i) {
    path_.push_back(Join({"[", std::to_string(i), "]"}));
}

void PbCodec::AddPathKey(int keyIndex) {
    // Formatted by hand: lua_tolstring would turn a number key into a string in place.
    switch (lua_type(L_, keyIndex)) {
        case LUA_TSTRING: {
            size_t len = 0;
            const char* s = lua_tolstring(L_, keyIndex, &len);
            path_.push_back(Join({"[\"", std::string_view(s, len), "\"]"}));
            break;
        }
        case LUA_TNUMBER: {
            char text[32];
            // 17 significant digits are enough to tell any two doubles apart, and whole keys still
            // print plainly, as in [42].
            std::snprintf(text, sizeof text, "[%.17g]", lua_tonumber(L_, keyIndex));
            path_.emplace_back(text);
            break;
        }
        case LUA_TBOOLEAN:
            path_.emplace_back(lua_toboolean(L_, keyIndex) ? "[true]" : "[false]");
            break;
        default:
            path_.push_back(std::string("[") + lua_typename(L_, lua_type(L_, keyIndex)) + "]");
            break;
    }
}

// ---- encoding ----

bool PbCodec::Room(int top, int n) {
    // Slots granted by lua_checkstack stay granted while this C function runs, so a list of
    // small messages asks once instead of once per element.
    if (top + n <= room_) return true;
    // lua_checkstack counts from the current top while room_ is an absolute stack height, so the
    // request is converted by subtracting the top.
    if (!lua_checkstack(L_, top + n - lua_gettop(L_))) return false;
    room_ = top + n;
    return true;
}

// The table index must be absolute, because keys are pushed before the table is read through it.
// On failure the stack and the output buffer keep what was already pushed and written.
bool PbCodec::Encode(const PbMessage& m, int tableIndex) {
    return EncodeMessage(m, tableIndex, 0);
}

// Writes the fields in descriptor order without a tag or length of its own; EncodeSingle frames
// nested messages. Table access is raw, so metamethods do not run, and keys that no field names
// are ignored. On success the stack is back at the height it had on entry.
bool PbCodec::EncodeMessage(const PbMessage& m, int index, int depth) {
    if (depth > kMaxDepth) return Fail("messages nested too deep (a table that contains itself?)");
    // The values of a message's fields stay on the stack until its end, which saves a pop per
    // field; messages with very many fields pop each one, to bound the stack.
    const bool keep = m.fields.size() <= kKeptFields;
    // A nested message's table is always the value just pushed, on top of the stack.
    const int base = depth == 0 ? lua_gettop(L_) : index;
    // The spare eight slots cover what handling one value pushes on top of the kept ones, such as
    // a map's key and value or an enum lookup.
    if (!Room(base, (keep ? static_cast<int>(m.fields.size()) : 1) + 8)) {
        return Fail("Lua stack exhausted");
    }
    int slot = base;
    for (const PbField& f : m.fields) {
        // rawget replaces the name with the field's value, so each field adds one slot. With
        // values kept, the first field sits at base + 1, the second at base + 2, and slot follows
        // along.
        lua_rawgeti(L_, intern_, f.nameSlot);
        lua_rawget(L_, index);
        ++slot;
        int type = lua_type(L_, slot);
        // Absent fields are nil and write nothing.
        if (type != LUA_TNIL && !EncodeField(f, slot, type, depth)) {
            AddPathField(f);
            return false;
        }
        // Resetting slot together with the top keeps the two in step; otherwise the next type
        // check would look at an empty slot.
        if (!keep) lua_settop(L_, slot = base);
    }
    lua_settop(L_, base);
    return true;
}

// The value must be on top of the stack, since the map loop below expects its key at index + 1 and
// its value at index + 2.
bool PbCodec::EncodeField(const PbField& f, int index, int type, int depth) {
    if (f.isMap) {
        if (type != LUA_TTABLE) return TypeError(f, type, "table of key -> value");
        lua_pushnil(L_);
        // lua_next needs the key unchanged on top for the following step. The conversions below
        // therefore call lua_tolstring only on real strings, because on a number key it would
        // alter the key and break the traversal.
        while (lua_next(L_, index)) {
            if (!EncodeMapEntry(f, index + 1, index + 2, depth)) {
                AddPathKey(index + 1);
                return false;
            }
            // Drops the value, and anything pushed above it, but keeps the key for lua_next.
            lua_settop(L_, index + 1);
        }
        return true;
    }
    if (f.repeated) {
        if (type != LUA_TTABLE) return TypeError(f, type, "list table");
        return EncodeList(f, index, depth);
    }
    // Only singular fields may leave out a zero value. List elements and map values pass false,
    // because dropping one would change the contents.
    return EncodeSingle(f, index, type, depth, f.implicitPresence);
}

// Writes a packed field as one length-delimited block and any other as a tag and value per
// element. Like a map, the list must be on top of the stack, as elements are placed right above
// it.
bool PbCodec::EncodeList(const PbField& f, int index, int depth) {
    const size_t n = lua_objlen(L_, index);
    // Returns before any tag is written, so an empty packed list leaves no bytes at all.
    if (n == 0) return true;
    // Elements are fetched in batches and popped once per batch.
    constexpr size_t kBatch = 32;
    if (!Room(index, static_cast<int>(kBatch) + 8)) return Fail("Lua stack exhausted");
    // Zero means that no length prefix is open. OpenLength cannot return zero, because at least
    // the reserved length byte precedes the position it reports.
    size_t start = 0;
    if (f.packed) {
        uint8_t* p = out_->Reserve(f.lenTagSize + kMaxVarintBytes);
        std::memcpy(p, f.lenTag, f.lenTagSize);
        p += f.lenTagSize;
        if (f.wireType == kFixed32 || f.wireType == kFixed64) {
            // Fixed-width elements have a known total, so the length is written at once and
            // nothing has to be moved later. Three fixed32 values give 12.
            out_->Commit(WriteVarint(p, n * (f.wireType == kFixed32 ? 4 : 8)));
        } else {
            out_->Commit(p);
            start = OpenLength();
        }
    }
    // With 70 elements the batches are 1 to 32, 33 to 64 and 65 to 70. The inner loop advances i,
    // and the settop after it frees the batch's slots.
    for (size_t i = 1; i <= n;) {
        const size_t last = std::min(n, i + kBatch - 1);
        for (int slot = index + 1; i <= last; ++i, ++slot) {
            lua_rawgeti(L_, index, static_cast<int>(i));
            int type = lua_type(L_, slot);
            // The length operator may report a border beyond a nil, and a protobuf list cannot
            // express a gap, so a hole is an error and not a silent shift of later elements.
            if (type == LUA_TNIL) {
                AddPathIndex(i);
                return Fail("list has a hole");
            }
            bool ok;
            if (f.packed) {
                Scalar s;
                ok = ToScalar(f, slot, type, &s);
                // Packed elements carry no tag, hence WriteScalar and not EncodeSingle.
                if (ok) WriteScalar(f.wireType, s);
            } else {
                ok = EncodeSingle(f, slot, type, depth, false);
            }
            if (!ok) {
                AddPathIndex(i);
                return false;
            }
        }
        lua_settop(L_, index);
    }
    if (start) CloseLength(start);
    return true;
}

// Writes one tagged value. Message and group values must be on top of the stack, as EncodeMessage
// builds on that slot. With skipZero, a scalar equal to zero is left out.
bool PbCodec::EncodeSingle(const PbField& f, int index, int type, int depth, bool skipZero) {
    if (f.kind == PbKind::Message) {
        if (type != LUA_TTABLE) return TypeError(f, type, "table");
        uint8_t* p = out_->Reserve(f.lenTagSize);
        std::memcpy(p, f.lenTag, f.lenTagSize);
        out_->Commit(p + f.lenTagSize);
        // The size of the contents is unknown until they are written, so a length byte is opened
        // first and corrected by CloseLength.
        size_t start = OpenLength();
        if (!EncodeMessage(*f.message, index, depth + 1)) return false;
        CloseLength(start);
        return true;
    }
    if (f.kind == PbKind::Group) {
        if (type != LUA_TTABLE) return TypeError(f, type, "table");
        out_->Append(f.tag, f.tagSize);
        if (!EncodeMessage(*f.message, index, depth + 1)) return false;
        uint8_t* p = out_->Reserve(kMaxVarintBytes);
        // A group has no length; it ends with a tag of the same number. For field 3 that is 3 << 3
        // | 4, or 28.
        out_->Commit(WriteVarint(p, (static_cast<uint64_t>(f.number) << 3) | kEndGroup));
        return true;
    }
    Scalar s;
    if (!ToScalar(f, index, type, &s)) return false;
    // bits covers numbers and booleans, len covers strings. A double of -0.0 has its sign bit set
    // and is therefore still written.
    if (skipZero && (s.bits | s.len) == 0) return true;
    // The tag is copied whole (a fixed five bytes) and the end set after its real size.
    uint8_t* p = out_->Reserve(sizeof f.tag + kMaxVarintBytes + s.len);
    std::memcpy(p, f.tag, sizeof f.tag);
    out_->Commit(WriteValue(p + f.tagSize, f.wireType, s.bits, s.str, s.len));
    return true;
}

// Writes a map entry as a nested message with the key as its first field and the value as its
// second. Both are written even when zero, since the entry must keep its key and its value.
bool PbCodec::EncodeMapEntry(const PbField& f, int keyIndex, int valueIndex, int depth) {
    const PbField& keyField = f.message->fields[0];
    const PbField& valueField = f.message->fields[1];
    uint8_t* p = out_->Reserve(f.lenTagSize);
    std::memcpy(p, f.lenTag, f.lenTagSize);
    out_->Commit(p + f.lenTagSize);
    size_t start = OpenLength();
    Scalar key;
    // The key is converted before its tag is appended. A string key is only borrowed from Lua,
    // which is fine as it stays on the stack until WriteScalar has copied it.
    if (!ToScalar(keyField, keyIndex, lua_type(L_, keyIndex), &key)) return false;
    out_->Append(keyField.tag, keyField.tagSize);
    WriteScalar(keyField.wireType, key);
    if (!EncodeSingle(valueField, valueIndex, lua_type(L_, valueIndex), depth, false)) return false;
    CloseLength(start);
    return true;
}

// Slow path behind the inline conversions: it accepts strings for 64-bit kinds and words the range
// errors. A negative lo selects signed handling, and hi is inclusive.
bool PbCodec::ToInteger(const PbField& f, int index, int type, int64_t lo, uint64_t hi,
                        bool allowString, uint64_t* out) {
    const char* kind = f.kind == PbKind::Enum ? "enum" : PbKindName(f.kind);
    if (type == LUA_TNUMBER) {
        double d = lua_tonumber(L_, index);
        // Adding one to the bound as a double lands exactly on the first value out of range.
        bool ok = d == std::floor(d) && (lo < 0 ? d >= static_cast<double>(lo) : d >= 0.0) &&
                  d < static_cast<double>(hi) + 1.0;
        if (!ok) {
            char text[48];
            std::snprintf(text, sizeof text, "%.17g", d);
            return Fail(Join({text, " is not an integer in the range of ", kind}));
        }
        *out = lo < 0 ? static_cast<uint64_t>(static_cast<int64_t>(d)) : static_cast<uint64_t>(d);
        return true;
    }
    // Strings exist for 64-bit values that a double cannot hold, such as "9007199254740993". The
    // parse limits are those of the 64-bit types, not lo and hi, so only 64-bit kinds may allow
    // strings.
    if (type == LUA_TSTRING && allowString) {
        size_t len = 0;
        const char* s = lua_tolstring(L_, index, &len);
        std::from_chars_result r{};
        if (lo < 0) {
            int64_t v = 0;
            r = std::from_chars(s, s + len, v);
            *out = static_cast<uint64_t>(v);
        } else {
            uint64_t v = 0;
            r = std::from_chars(s, s + len, v);
            *out = v;
        }
        // The whole text has to be consumed, so "12x" fails. from_chars takes no leading space or
        // plus sign, nor a minus sign when parsing unsigned, so " 5", "+5" and an unsigned "-5"
        // fail too.
        if (r.ec != std::errc() || r.ptr != s + len || len == 0) {
            return Fail(Join({"'", std::string_view(s, len),
                              "' is not a decimal integer in the range of ", kind}));
        }
        return true;
    }
    return TypeError(f, type, allowString ? "number or decimal string" : "number");
}

// Accepts a value name or a number. Numbers are checked only against the int32 range and not
// against the declared values, so a number unknown to the enum can still be sent.
bool PbCodec::ToEnum(const PbField& f, int index, int type, uint64_t* out) {
    if (type == LUA_TNUMBER) return ToInteger(f, index, type, INT32_MIN, INT32_MAX, false, out);
    if (type != LUA_TSTRING) return TypeError(f, type, "name or number");
    // A match in this short list avoids the stack traffic of the table lookup. A miss proves
    // nothing yet and goes on to the name table.
    if (!f.enumType->namePointers.empty()) {
        const char* s = lua_tolstring(L_, index, nullptr);
        for (const auto& [name, number] : f.enumType->namePointers) {
            if (name == s) {
                *out = static_cast<uint64_t>(static_cast<int64_t>(number));
                return true;
            }
        }
    }
    lua_rawgeti(L_, intern_, f.enumType->byNameSlot);
    lua_pushvalue(L_, index);
    lua_rawget(L_, -2);
    // The name table maps names to numbers, so anything but a number means the name is unknown.
    // The two pushed slots are popped on both ways out.
    if (lua_type(L_, -1) != LUA_TNUMBER) {
        lua_pop(L_, 2);
        size_t len = 0;
        const char* s = lua_tolstring(L_, index, &len);
        return Fail(Join(
            {"'", std::string_view(s, len), "' is not a value of enum ", f.enumType->fullName}));
    }
    *out = static_cast<uint64_t>(static_cast<int64_t>(lua_tonumber(L_, -1)));
    lua_pop(L_, 2);
    return true;
}

// Fills bits with what goes on the wire, or str and len for strings. The string is borrowed from
// Lua, so the value must stay on the stack until it has been written.
bool PbCodec::ToScalar(const PbField& f, int index, int type, Scalar* out) {
    // Numbers in range take the inline paths; everything else goes to ToInteger, which also
    // words the failures.
    const bool number = type == LUA_TNUMBER;
    switch (f.kind) {
        case PbKind::Double:
        case PbKind::Float: {
            if (!number) return TypeError(f, type, "number");
            double d = lua_tonumber(L_, index);
            if (f.kind == PbKind::Double) {
                std::memcpy(&out->bits, &d, sizeof d);
            } else {
                // Narrowing rounds to the nearest float instead of failing, so 0.1 is sent as the
                // closest 32-bit value.
                float x = static_cast<float>(d);
                uint32_t b;
                std::memcpy(&b, &x, sizeof b);
                out->bits = b;
            }
            return true;
        }
        case PbKind::Int32:
            // Negative int32 values stay sign-extended to 64 bits, as protobuf requires, so -1 is
            // written as a ten-byte varint.
            if (number && SignedOf(lua_tonumber(L_, index), kMinI32, kEndI32, &out->bits))
                return true;
            return ToInteger(f, index, type, INT32_MIN, INT32_MAX, false, &out->bits);
        case PbKind::SFixed32:
            if (!(number && SignedOf(lua_tonumber(L_, index), kMinI32, kEndI32, &out->bits)) &&
                !ToInteger(f, index, type, INT32_MIN, INT32_MAX, false, &out->bits)) {
                return false;
            }
            // Only four bytes are sent, so the sign extension is cut off: -1 becomes 0xFFFFFFFF.
            out->bits = static_cast<uint32_t>(out->bits);
            return true;
        case PbKind::SInt32:
            if (!(number && SignedOf(lua_tonumber(L_, index), kMinI32, kEndI32, &out->bits)) &&
                !ToInteger(f, index, type, INT32_MIN, INT32_MAX, false, &out->bits)) {
                return false;
            }
            // ZigZag maps 0, -1, 1, -2 to 0, 1, 2, 3, so small negative numbers make short
            // varints.
            out->bits = ZigZag32(static_cast<int32_t>(out->bits));
            return true;
        case PbKind::UInt32:
        case PbKind::Fixed32:
            if (number && UnsignedOf(lua_tonumber(L_, index), kEndU32, &out->bits)) return true;
            return ToInteger(f, index, type, 0, UINT32_MAX, false, &out->bits);
        case PbKind::Int64:
        case PbKind::SFixed64:
            if (number && SignedOf(lua_tonumber(L_, index), kMinI64, kEndI64, &out->bits))
                return true;
            return ToInteger(f, index, type, INT64_MIN, INT64_MAX, true, &out->bits);
        case PbKind::SInt64:
            if (!(number && SignedOf(lua_tonumber(L_, index), kMinI64, kEndI64, &out->bits)) &&
                !ToInteger(f, index, type, INT64_MIN, INT64_MAX, true, &out->bits)) {
                return false;
            }
            out->bits = ZigZag64(static_cast<int64_t>(out->bits));
            return true;
        case PbKind::UInt64:
        case PbKind::Fixed64:
            if (number && UnsignedOf(lua_tonumber(L_, index), kEndU64, &out->bits)) return true;
            return ToInteger(f, index, type, 0, UINT64_MAX, true, &out->bits);
        case PbKind::Bool:
            // Numbers are not taken as booleans, since in Lua 0 counts as true and the meaning
            // would be ambiguous.
            if (type != LUA_TBOOLEAN) return TypeError(f, type, "boolean");
            out->bits = lua_toboolean(L_, index) ? 1 : 0;
            return true;
        case PbKind::Enum:
            return ToEnum(f, index, type, &out->bits);
        case PbKind::String:
        case PbKind::Bytes:
            if (type != LUA_TSTRING) return TypeError(f, type, "string");
            out->str = lua_tolstring(L_, index, &out->len);
            return true;
        case PbKind::Message:
        case PbKind::Group:
            break;
    }
    return Fail("not a scalar field");
}

// Writes a bare value without a tag, for packed elements and map keys. The varint allowance also
// covers the eight bytes of a fixed64.
void PbCodec::WriteScalar(uint8_t wireType, const Scalar& s) {
    uint8_t* p = out_->Reserve(kMaxVarintBytes + s.len);
    out_->Commit(WriteValue(p, wireType, s.bits, s.str, s.len));
}

// Returns the offset where the contents begin. An offset is used and not a pointer, because the
// buffer may move its storage while the contents are being written.
size_t PbCodec::OpenLength() {
    // One byte is reserved for the length; CloseLength widens it for contents of 128 bytes on.
    uint8_t* p = out_->Reserve(1);
    out_->Commit(p + 1);
    return out_->Size();
}

// For 300 bytes of contents the length takes two bytes, so the contents move up by one and AC 02
// is written from start - 1. Nested prefixes must be closed innermost first: widening one shifts
// only what follows it, so the outer start offsets stay valid and the outer length includes the
// added bytes.
void PbCodec::CloseLength(size_t start) {
    size_t len = out_->Size() - start;
    int size = VarintSize(len);
    if (size > 1) out_->Widen(start, static_cast<size_t>(size - 1));
    WriteVarint(out_->Data() + start - 1, len);
}

// ---- decoding ----

namespace {

// Skips one value of a wire type other than a group; nullptr when it is cut short.
inline const uint8_t* SkipValue(uint8_t wireType, const uint8_t* p, const uint8_t* end) {
    uint64_t v;
    switch (wireType) {
        case kVarint:
            return ReadVarint(p, end, &v);
        case kFixed64:
            return end - p >= 8 ? p + 8 : nullptr;
        case kFixed32:
            return end - p >= 4 ? p + 4 : nullptr;
        case kLen: {
            const uint8_t* q = ReadVarint(p, end, &v);
            // Comparing the length with the bytes left avoids forming a pointer past the end,
            // which a huge length would do.
            return q && v <= static_cast<uint64_t>(end - q) ? q + v : nullptr;
        }
        default:
            return nullptr;
    }
}

}  // namespace

// The result is only a size hint: malformed input yields a small number here and is reported by
// the decoding that follows. The cap of 65536 bounds what is allocated up front; longer lists
// simply grow.
int PbCodec::CountRun(const PbField& f, bool packedForm, const uint8_t* p, const uint8_t* end) {
    // Sizes a new list or map table for the elements ahead, sparing the rehashes of growing it.
    constexpr int kMaxHint = 1 << 16;
    if (packedForm) {
        uint64_t len;
        const uint8_t* q = ReadVarint(p, end, &len);
        if (!q || len > static_cast<uint64_t>(end - q)) return 0;
        if (f.wireType == kFixed32) return static_cast<int>(std::min<uint64_t>(len / 4, kMaxHint));
        if (f.wireType == kFixed64) return static_cast<int>(std::min<uint64_t>(len / 8, kMaxHint));
        int n = 0;
        // The last byte of a varint has its high bit clear, so counting such bytes counts the
        // elements. The bytes 05 AC 02 hold two: 5 and 300.
        for (const uint8_t* e = q + len; q < e && n < kMaxHint; ++q) n += *q < 0x80;
        return n;
    }
    // p is just past the first element's tag: count the run of elements with the same tag.
    const uint8_t* tag = f.isMap ? f.lenTag : f.tag;
    const size_t tagSize = f.isMap ? f.lenTagSize : f.tagSize;
    const uint8_t wireType = f.isMap ? static_cast<uint8_t>(kLen) : f.wireType;
    // Finding the end of a group would mean parsing it, so only the element at hand is counted.
    if (wireType == kStartGroup) return 1;
    int n = 0;
    while (n < kMaxHint) {
        p = SkipValue(wireType, p, end);
        if (!p) break;
        ++n;
        // The run ends at the first different tag. Elements that come later, after other fields,
        // are not counted and grow the table when they arrive.
        if (static_cast<size_t>(end - p) < tagSize || std::memcmp(p, tag, tagSize) != 0) break;
        p += tagSize;
    }
    return std::max(n, 1);
}

// On success exactly one new value, the message table, is on top of the stack. On failure the
// stack returns to its former height, so half-built tables are dropped.
bool PbCodec::Decode(const PbMessage& m, const uint8_t* data, size_t size) {
    int top = lua_gettop(L_);
    const uint8_t* p = data;
    if (!DecodeMessage(m, p, data + size, 0, 0, false)) {
        lua_settop(L_, top);
        return false;
    }
    return true;
}

namespace {

// Reads a length prefix and checks that many bytes follow.
inline const uint8_t* ReadLength(const uint8_t* p, const uint8_t* end, uint64_t* len) {
    p = ReadVarint(p, end, len);
    // The length is compared with the remaining bytes so that q + len in the callers cannot pass
    // the end.
    if (p && *len > static_cast<uint64_t>(end - p)) return nullptr;
    return p;
}

}  // namespace

// One message table being filled: the fields it already holds and the repeated or map field
// whose table is open above it on the stack.
struct PbCodec::DecodeFrame {
    // The list slot is right above the message table, so that table must be on top of the stack
    // when the frame is built.
    DecodeFrame(const PbMessage& message, int table, bool merging)
        : m(message), t(table), list(table + 1), intoExisting(merging) {}

    // Whether the table may hold f already. Fields are tracked by index, the first 64; a table
    // being merged into may hold anything, so it is always looked up.
    bool MayExist(const PbField& f) const {
        // The index comes from pointer subtraction, so f must be an element of this message's own
        // fields.
        const size_t i = static_cast<size_t>(&f - m.fields.data());
        return intoExisting || i >= 64 || (seen >> i & 1);
    }
    void MarkSeen(const PbField& f) {
        const size_t i = static_cast<size_t>(&f - m.fields.data());
        if (i < 64) seen |= uint64_t{1} << i;
    }

    const PbMessage& m;
    const int t;     // the message table's slot
    const int list;  // the open list's slot
    const bool intoExisting;
    const PbField* open = nullptr;
    int count = 0;  // elements in the open list
    uint64_t seen = 0;
};

// Decodes up to end, or up to the matching end tag when groupNumber is not zero, and leaves the
// table on top. For a group, p ends just past the end tag, which is how the caller learns its
// size. With intoExisting the table to fill must already be on top.
bool PbCodec::DecodeMessage(const PbMessage& m, const uint8_t*& p, const uint8_t* end, int depth,
                            uint32_t groupNumber, bool intoExisting) {
    if (depth > kMaxDepth) return Fail("messages nested too deep");
    // A level takes at most kDecodeSlots slots; the stack is grown for four levels at a time.
    if (depth % 4 == 0 && !lua_checkstack(L_, 4 * kDecodeSlots)) return Fail("Lua stack exhausted");
    if (!intoExisting) lua_createtable(L_, 0, m.tableHint);
    DecodeFrame frame(m, lua_gettop(L_), intoExisting);
    // A message that is not a group may end wherever its bytes end; a group must have seen its end
    // tag.
    bool ended = groupNumber == 0;

    while (p < end) {
        uint64_t tag;
        if (!ReadFieldTag(p, end, &tag)) return false;
        const uint8_t wt = static_cast<uint8_t>(tag & 7);
        const uint32_t number = static_cast<uint32_t>(tag >> 3);
        if (wt == kEndGroup) {
            // Field number 0 was already refused by ReadFieldTag, so outside a group, where
            // groupNumber is 0, an end tag cannot match.
            if (number != groupNumber) return Fail("unexpected end of group");
            ended = true;
            break;
        }
        // Fields unknown to the descriptor, or with an unexpected wire type, are skipped and not
        // refused, so data from a newer schema still decodes.
        const PbField* f = m.Find(number);
        bool ok;
        if (!f)
            ok = Skip(static_cast<uint32_t>(tag), p, end, depth);
        else if (f->repeated)
            ok = DecodeRepeated(frame, *f, static_cast<uint32_t>(tag), p, end, depth);
        else if (wt != f->wireType)
            ok = Skip(static_cast<uint32_t>(tag), p, end, depth);
        else
            ok = DecodeSingular(frame, *f, p, end, depth);
        if (!ok) return false;
    }
    if (!ended) return Fail("truncated group");
    // Closing the open list puts the message table back on top, where the caller expects the
    // result.
    if (frame.open) lua_settop(L_, frame.t);
    AddAbsentLists(frame);
    // Slot 0 stands for no metatable. The table accesses while filling are raw, so a metatable
    // already set on a table being merged into does not interfere.
    if (m.metaSlot) {
        lua_rawgeti(L_, intern_, m.metaSlot);
        lua_setmetatable(L_, frame.t);
    }
    return true;
}

inline bool PbCodec::ReadFieldTag(const uint8_t*& p, const uint8_t* end, uint64_t* tag) {
    const uint8_t* q = ReadVarint(p, end, tag);
    if (!q) return Fail("truncated or malformed tag");
    p = q;
    // Field numbers have at most 29 bits and the wire type 3, so a valid tag fits 32 bits. The
    // callers rely on this when they narrow the tag.
    if (*tag >> 32) return Fail("field number out of range");
    if ((*tag >> 3) == 0) return Fail("invalid field number 0");
    return true;
}

// Accepts packed and unpacked data for a packable field, whichever form the descriptor declares,
// and even a mix of both, since each appends to the same list.
inline bool PbCodec::DecodeRepeated(DecodeFrame& frame, const PbField& f, uint32_t tag,
                                    const uint8_t*& p, const uint8_t* end, int depth) {
    const uint8_t wt = static_cast<uint8_t>(tag & 7);
    const bool packedForm = wt == kLen && f.packable;
    if (!packedForm && wt != f.wireType) return Skip(tag, p, end, depth);
    // Consecutive elements of one field reuse the open list; only a change of field costs a
    // lookup.
    if (frame.open != &f) OpenList(frame, f, packedForm, p, end);
    if (f.isMap) return DecodeMapField(frame, f, p, end, depth);
    if (packedForm) return DecodePackedField(frame, f, p, end);
    return DecodeListElement(frame, f, tag >> 3, p, end, depth);
}

// Makes f's table the open list: the one already in the message table, or a new one sized for
// the run of elements ahead.
inline void PbCodec::OpenList(DecodeFrame& frame, const PbField& f, bool packedForm,
                              const uint8_t* p, const uint8_t* end) {
    // Only one list is open at a time, so the slot above the message table is cleared first. The
    // old list is safe from collection, being already stored in the message table.
    if (frame.open) lua_settop(L_, frame.t);
    frame.open = &f;
    bool found = false;
    // When elements of fields A, B and A arrive in that order, the second A finds its first list
    // here and goes on counting from its length.
    if (frame.MayExist(f)) {
        lua_rawgeti(L_, intern_, f.nameSlot);
        lua_rawget(L_, frame.t);
        found = lua_type(L_, frame.list) == LUA_TTABLE;
        if (found)
            frame.count = static_cast<int>(lua_objlen(L_, frame.list));
        else
            lua_settop(L_, frame.t);
    }
    if (!found) {
        const int size = CountRun(f, packedForm, p, end);
        if (f.isMap)
            lua_createtable(L_, 0, size);
        else
            lua_createtable(L_, size, 0);
        // The new table is stored in the message at once, while the original stays in the list
        // slot. Elements added later appear in both, as they are the same table.
        lua_rawgeti(L_, intern_, f.nameSlot);
        lua_pushvalue(L_, frame.list);
        lua_rawset(L_, frame.t);
        frame.count = 0;
    }
    frame.MarkSeen(f);
}

// The input position moves only after the entry has been stored, and to the end its length prefix
// declares.
inline bool PbCodec::DecodeMapField(DecodeFrame& frame, const PbField& f, const uint8_t*& p,
                                    const uint8_t* end, int depth) {
    uint64_t len;
    const uint8_t* q = ReadLength(p, end, &len);
    if (!q) {
        AddPathField(f);
        return Fail("truncated map entry");
    }
    if (!DecodeMapEntry(f, q, q + len, frame.list, depth)) {
        AddPathField(f);
        return false;
    }
    p = q + len;
    return true;
}

inline bool PbCodec::DecodePackedField(DecodeFrame& frame, const PbField& f, const uint8_t*& p,
                                       const uint8_t* end) {
    uint64_t len;
    const uint8_t* q = ReadLength(p, end, &len);
    if (!q || !DecodePacked(f, q, q + len, frame.list, frame.count)) {
        AddPathField(f);
        // If the length was read, DecodePacked has already stored a message, which must not be
        // replaced.
        return q ? false : Fail("truncated packed field");
    }
    p = q + len;
    return true;
}

inline bool PbCodec::DecodeListElement(DecodeFrame& frame, const PbField& f, uint32_t number,
                                       const uint8_t*& p, const uint8_t* end, int depth) {
    bool ok;
    if (f.kind == PbKind::Message)
        ok = DecodeSubMessage(f, p, end, depth);
    else if (f.kind == PbKind::Group)
        ok = DecodeMessage(*f.message, p, end, depth + 1, number, false);
    else
        ok = PushScalar(f, p, end);
    if (!ok) {
        // The element that failed would have been number count + 1. The index is added before the
        // field name because Error reads the parts in reverse.
        AddPathIndex(static_cast<size_t>(frame.count) + 1);
        AddPathField(f);
        return false;
    }
    // Pops the value, so the list is on top again for the next element.
    lua_rawseti(L_, frame.list, ++frame.count);
    return true;
}

inline bool PbCodec::DecodeSingular(DecodeFrame& frame, const PbField& f, const uint8_t*& p,
                                    const uint8_t* end, int depth) {
    // The oneof is settled first, so that a message member is not merged into a value that belongs
    // to an earlier, replaced member.
    if (f.oneof >= 0) SetOneofMember(frame, f);
    // rawset wants the key below the value, so the name is pushed before decoding.
    // DecodeMessageField also relies on finding it on top.
    lua_rawgeti(L_, intern_, f.nameSlot);
    const bool ok = f.kind == PbKind::Message || f.kind == PbKind::Group
                        ? DecodeMessageField(frame, f, p, end, depth)
                        : PushScalar(f, p, end);
    if (!ok) {
        AddPathField(f);
        return false;
    }
    // A scalar that occurs more than once overwrites the earlier value, so the last one wins.
    lua_rawset(L_, frame.t);
    return true;
}

// Records f as its oneof's member; a later member replaces an earlier one, as protobuf's
// parser does.
inline void PbCodec::SetOneofMember(DecodeFrame& frame, const PbField& f) {
    const int t = frame.t;
    lua_rawgeti(L_, intern_, frame.m.oneofNameSlots[f.oneof]);
    lua_pushvalue(L_, -1);
    lua_rawget(L_, t);
    lua_rawgeti(L_, intern_, f.nameSlot);
    // At this point the stack holds the oneof name, the recorded member and the new member. The
    // same member arriving again is not cleared, which lets a repeated message field merge.
    if (lua_type(L_, -2) == LUA_TSTRING && !lua_rawequal(L_, -1, -2)) {
        lua_pushvalue(L_, -2);
        lua_pushnil(L_);
        lua_rawset(L_, t);
    }
    // Moves the new member's name over the recorded one, leaving the key and value that rawset
    // needs.
    lua_replace(L_, -2);
    lua_rawset(L_, t);
}

// Pushes the decoded message (or group) value of f; a message field met twice merges into the
// first, as protobuf's parser does.
inline bool PbCodec::DecodeMessageField(DecodeFrame& frame, const PbField& f, const uint8_t*& p,
                                        const uint8_t* end, int depth) {
    bool merge = false;
    // MayExist can be true for a oneof member that has since been cleared, so the lookup decides.
    // Without a table to merge into, the nil is popped and DecodeMessage creates a new one.
    if (frame.MayExist(f)) {
        lua_pushvalue(L_, -1);
        lua_rawget(L_, frame.t);
        merge = lua_type(L_, -1) == LUA_TTABLE;
        if (!merge) lua_pop(L_, 1);
    }
    frame.MarkSeen(f);
    // A group has no length prefix, so it shares the parent's end and moves p itself.
    if (f.kind == PbKind::Group)
        return DecodeMessage(*f.message, p, end, depth + 1, f.number, merge);
    uint64_t len;
    const uint8_t* q = ReadLength(p, end, &len);
    if (!q) return Fail("truncated message");
    const uint8_t* sub = q;
    const bool ok = DecodeMessage(*f.message, sub, q + len, depth + 1, 0, merge);
    p = q + len;
    return ok;
}

// Gives every repeated and map field the message does not hold an empty table.
inline void PbCodec::AddAbsentLists(const DecodeFrame& frame) {
    // Lua code can then iterate such a field without testing for nil. Fields that may exist but
    // are not tracked by a bit are looked up, so an existing table is not overwritten.
    for (uint16_t i : frame.m.listFields) {
        const PbField& f = frame.m.fields[i];
        if (frame.MayExist(f)) {
            if (!frame.intoExisting && i < 64) continue;  // seen here
            lua_rawgeti(L_, intern_, f.nameSlot);
            lua_rawget(L_, frame.t);
            const bool present = lua_type(L_, -1) != LUA_TNIL;
            lua_pop(L_, 1);
            if (present) continue;
        }
        lua_rawgeti(L_, intern_, f.nameSlot);
        lua_createtable(L_, 0, 0);
        lua_rawset(L_, frame.t);
    }
}

// Used for list elements and map values, which each get a table of their own; merging is left to
// DecodeMessageField.
bool PbCodec::DecodeSubMessage(const PbField& f, const uint8_t*& p, const uint8_t* end, int depth) {
    uint64_t len;
    const uint8_t* q = ReadLength(p, end, &len);
    if (!q) return Fail("truncated message");
    const uint8_t* sub = q;
    if (!DecodeMessage(*f.message, sub, q + len, depth + 1, 0, false)) return false;
    p = q + len;
    return true;
}

// Pushes exactly one value on success and nothing on failure. The caller has matched the wire type
// already, so the kind only decides how the bits are read.
bool PbCodec::PushScalar(const PbField& f, const uint8_t*& p, const uint8_t* end) {
    switch (f.wireType) {
        case kVarint: {
            uint64_t v;
            const uint8_t* q = ReadVarint(p, end, &v);
            if (!q) return Fail("truncated or malformed varint");
            p = q;
            switch (f.kind) {
                case PbKind::Int32:
                    // Negative int32 values arrive as ten-byte varints; keeping the low 32 bits
                    // turns all ones back into -1.
                    lua_pushnumber(L_, static_cast<int32_t>(v));
                    break;
                case PbKind::UInt32:
                    lua_pushnumber(L_, static_cast<uint32_t>(v));
                    break;
                case PbKind::SInt32:
                    lua_pushnumber(L_, UnZigZag32(static_cast<uint32_t>(v)));
                    break;
                case PbKind::Int64:
                    PbPushInt64(L_, static_cast<int64_t>(v));
                    break;
                case PbKind::UInt64:
                    PbPushUInt64(L_, v);
                    break;
                case PbKind::SInt64:
                    PbPushInt64(L_, UnZigZag64(v));
                    break;
                case PbKind::Bool:
                    lua_pushboolean(L_, v != 0);
                    break;
                case PbKind::Enum: {
                    int32_t n = static_cast<int32_t>(v);
                    // Declared numbers decode to their names. Slot 0 means the number has no name,
                    // and it is pushed as it is so that the value is not lost.
                    int slot = f.enumType->NameSlot(n);
                    if (slot)
                        lua_rawgeti(L_, intern_, slot);
                    else
                        lua_pushnumber(L_, n);
                    break;
                }
                default:
                    return Fail("bad varint field");
            }
            return true;
        }
        case kFixed32: {
            if (end - p < 4) return Fail("truncated fixed32");
            uint32_t v = ReadFixed32(p);
            p += 4;
            if (f.kind == PbKind::Float) {
                float x;
                std::memcpy(&x, &v, sizeof x);
                // Widening to a double is exact, so 0.1 sent as a float shows up in Lua as
                // 0.10000000149011612.
                lua_pushnumber(L_, x);
            } else if (f.kind == PbKind::SFixed32) {
                lua_pushnumber(L_, static_cast<int32_t>(v));
            } else {
                lua_pushnumber(L_, v);
            }
            return true;
        }
        case kFixed64: {
            if (end - p < 8) return Fail("truncated fixed64");
            uint64_t v = ReadFixed64(p);
            p += 8;
            if (f.kind == PbKind::Double) {
                double x;
                std::memcpy(&x, &v, sizeof x);
                lua_pushnumber(L_, x);
            } else if (f.kind == PbKind::SFixed64) {
                PbPushInt64(L_, static_cast<int64_t>(v));
            } else {
                PbPushUInt64(L_, v);
            }
            return true;
        }
        case kLen: {
            uint64_t len;
            const uint8_t* q = ReadLength(p, end, &len);
            if (!q) return Fail("truncated string");
            // Lua copies the bytes, zeros included, so strings in the result do not depend on the
            // input buffer.
            lua_pushlstring(L_, reinterpret_cast<const char*>(q), static_cast<size_t>(len));
            p = q + len;
            return true;
        }
        default:
            return Fail("bad wire type");
    }
}

// Appends to the list and keeps count up to date through the reference, so a further packed block
// or single element continues behind it.
bool PbCodec::DecodePacked(const PbField& f, const uint8_t* p, const uint8_t* end, int list,
                           int& count) {
    // Checked before the loop so that a wrong length fails with a precise message before any
    // element is stored.
    if (f.wireType == kFixed32 && (end - p) % 4)
        return Fail("packed fixed32 length is not a multiple of 4");
    if (f.wireType == kFixed64 && (end - p) % 8)
        return Fail("packed fixed64 length is not a multiple of 8");
    while (p < end) {
        if (!PushScalar(f, p, end)) {
            AddPathIndex(static_cast<size_t>(count) + 1);
            return false;
        }
        lua_rawseti(L_, list, ++count);
    }
    return true;
}

// Supplies the key or value that a map entry leaves out. Only messages can fail, through the depth
// limit or the stack.
bool PbCodec::PushDefault(const PbField& f, int depth) {
    switch (f.kind) {
        case PbKind::Bool:
            lua_pushboolean(L_, 0);
            return true;
        case PbKind::String:
        case PbKind::Bytes:
            lua_pushlstring(L_, "", 0);
            return true;
        case PbKind::Enum: {
            int slot = f.enumType->NameSlot(f.enumType->defaultNumber);
            if (slot)
                lua_rawgeti(L_, intern_, slot);
            else
                lua_pushnumber(L_, f.enumType->defaultNumber);
            return true;
        }
        case PbKind::Message:
        case PbKind::Group: {
            // Decoding an empty range yields a message with its empty lists and metatable in
            // place. Group number 0 is passed even for a group, as no end tag will follow.
            const uint8_t* none = nullptr;
            return DecodeMessage(*f.message, none, none, depth + 1, 0, false);
        }
        default:
            lua_pushnumber(L_, 0);
            return true;
    }
}

bool PbCodec::DecodeMapEntry(const PbField& f, const uint8_t* p, const uint8_t* end, int map,
                             int depth) {
    // Entries nearly always hold the key then the value, each once: read those straight onto
    // the stack, and take the general path for anything else.
    const PbField& keyField = f.message->fields[0];
    const PbField& valueField = f.message->fields[1];
    const uint8_t* start = p;
    const int top = lua_gettop(L_);
    const size_t pathSize = path_.size();
    // Comparing single tag bytes is enough, because the key and value are fields 1 and 2, whose
    // tags fit one byte.
    if (p < end && *p == keyField.tag[0]) {
        ++p;
        if (PushScalar(keyField, p, end) && p < end && *p == valueField.tag[0]) {
            ++p;
            bool ok = valueField.kind == PbKind::Message
                          ? DecodeSubMessage(valueField, p, end, depth)
                          : PushScalar(valueField, p, end);
            // Bytes left after the value may hold a repeated key or value, so they go to the
            // general path as well.
            if (ok && p == end) {
                lua_rawset(L_, map);
                return true;
            }
        }
        // The slow path starts again from the first byte, so values and path parts left by the
        // attempt must go. Otherwise rawset would take the wrong slots, or an error would name the
        // same place twice.
        lua_settop(L_, top);
        path_.resize(pathSize);
    }
    return DecodeMapEntrySlow(f, start, end, map, depth);
}

// Handles fields in any order, repeated, missing or unknown. As in a message, the last key and the
// last value win.
bool PbCodec::DecodeMapEntrySlow(const PbField& f, const uint8_t* p, const uint8_t* end, int map,
                                 int depth) {
    const PbField& keyField = f.message->fields[0];
    const PbField& valueField = f.message->fields[1];
    // These nils reserve the two slots and mark them unset. Decoded values are not nil, so the
    // checks after the loop can tell what was missing.
    lua_pushnil(L_);
    lua_pushnil(L_);
    const int key = lua_gettop(L_) - 1, value = key + 1;
    while (p < end) {
        uint64_t tag;
        const uint8_t* q = ReadVarint(p, end, &tag);
        if (!q) return Fail("truncated or malformed tag");
        p = q;
        uint8_t wt = static_cast<uint8_t>(tag & 7);
        if ((tag >> 3) == 0 || (tag >> 32)) return Fail("invalid field number");
        if (wt == kEndGroup) return Fail("unexpected end of group");
        uint64_t number = tag >> 3;
        if (number == 1 && wt == keyField.wireType) {
            if (!PushScalar(keyField, p, end)) return false;
            lua_replace(L_, key);
        } else if (number == 2 && wt == valueField.wireType) {
            bool ok = valueField.kind == PbKind::Message
                          ? DecodeSubMessage(valueField, p, end, depth)
                          : PushScalar(valueField, p, end);
            if (!ok) return false;
            lua_replace(L_, value);
        } else if (!Skip(tag, p, end, depth)) {
            return false;
        }
    }
    if (lua_type(L_, key) == LUA_TNIL) {
        // The result is not tested because map keys are scalars, for which PushDefault returns
        // true.
        PushDefault(keyField, depth);
        lua_replace(L_, key);
    }
    if (lua_type(L_, value) == LUA_TNIL) {
        if (!PushDefault(valueField, depth)) return false;
        lua_replace(L_, value);
    }
    lua_rawset(L_, map);
    return true;
}

// Steps over one field whose tag has been read, checking bounds as if it were wanted. The depth
// passed in counts towards the same limit as decoded messages, so nested unknown groups cannot
// exhaust the C stack.
bool PbCodec::Skip(uint32_t tag, const uint8_t*& p, const uint8_t* end, int depth) {
    uint64_t v;
    const uint8_t* q = nullptr;
    switch (tag & 7) {
        case kVarint:
            q = ReadVarint(p, end, &v);
            break;
        case kFixed64:
            q = end - p >= 8 ? p + 8 : nullptr;
            break;
        case kFixed32:
            q = end - p >= 4 ? p + 4 : nullptr;
            break;
        case kLen:
            q = ReadLength(p, end, &v);
            if (q) q += v;
            break;
        case kStartGroup: {
            if (depth >= kMaxDepth) return Fail("groups nested too deep");
            const uint32_t number = tag >> 3;
            // A group can only be skipped field by field, since it has no length. Field 3 opens
            // with byte 1B and ends with 1C; groups inside are consumed by the recursive call, so
            // the first end tag seen here must carry this group's number.
            while (true) {
                uint64_t inner;
                q = ReadVarint(p, end, &inner);
                if (!q) return Fail("truncated group");
                p = q;
                if ((inner >> 3) == 0 || (inner >> 32)) return Fail("invalid field number");
                if ((inner & 7) == kEndGroup) {
                    if ((inner >> 3) != number) return Fail("mismatched end of group");
                    return true;
                }
                if (!Skip(static_cast<uint32_t>(inner), p, end, depth + 1)) return false;
            }
        }
        default:
            return Fail(Join({"invalid wire type ", std::to_string(tag & 7)}));
    }
    if (!q) return Fail("truncated field");
    p = q;
    return true;
}

}  // namespace bridge
