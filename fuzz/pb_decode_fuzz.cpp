// pb.decode on arbitrary bytes, for message types covering every field kind, recursion, maps,
// oneofs and proto2 groups. Decoding must return a table or nil and a message, never raise;
// and whatever it returns must encode again and decode back.

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <string>

#include "bridge/pb_module.h"

namespace {

// Schema written as FileDescriptorProto text, so no .proto file has to be compiled. A map is a
// repeated message field whose nested type sets map_entry, and descriptor rules tie the names
// together: "ms" needs "MsEntry". NONE = 0 stays first because proto3 wants a zero first enum
// value. The high field number exercises longer tags: 5000 << 3 is 40000, which takes a three-byte
// varint, while fields 1 to 15 fit in one byte.
const char* kProto3 = R"(
  name: "fuzz3.proto" package: "fz" syntax: "proto3"
  enum_type { name: "Color" value { name: "NONE" number: 0 } value { name: "RED" number: 1 }
              value { name: "NEG" number: -2 } }
  message_type {
    name: "All"
    field { name: "d" number: 1 label: LABEL_OPTIONAL type: TYPE_DOUBLE }
    field { name: "f" number: 2 label: LABEL_OPTIONAL type: TYPE_FLOAT }
    field { name: "i32" number: 3 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "i64" number: 4 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "u32" number: 5 label: LABEL_OPTIONAL type: TYPE_UINT32 }
    field { name: "u64" number: 6 label: LABEL_OPTIONAL type: TYPE_UINT64 }
    field { name: "s32" number: 7 label: LABEL_OPTIONAL type: TYPE_SINT32 }
    field { name: "s64" number: 8 label: LABEL_OPTIONAL type: TYPE_SINT64 }
    field { name: "fx32" number: 9 label: LABEL_OPTIONAL type: TYPE_FIXED32 }
    field { name: "fx64" number: 10 label: LABEL_OPTIONAL type: TYPE_FIXED64 }
    field { name: "sf32" number: 11 label: LABEL_OPTIONAL type: TYPE_SFIXED32 }
    field { name: "sf64" number: 12 label: LABEL_OPTIONAL type: TYPE_SFIXED64 }
    field { name: "b" number: 13 label: LABEL_OPTIONAL type: TYPE_BOOL }
    field { name: "s" number: 14 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "by" number: 15 label: LABEL_OPTIONAL type: TYPE_BYTES }
    field { name: "e" number: 16 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".fz.Color" }
    field { name: "child" number: 17 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".fz.All" }
    field { name: "ri32" number: 18 label: LABEL_REPEATED type: TYPE_INT32 }
    field { name: "rs64" number: 19 label: LABEL_REPEATED type: TYPE_SINT64 }
    field { name: "rd" number: 20 label: LABEL_REPEATED type: TYPE_DOUBLE }
    field { name: "rfx32" number: 21 label: LABEL_REPEATED type: TYPE_FIXED32 }
    field { name: "re" number: 22 label: LABEL_REPEATED type: TYPE_ENUM type_name: ".fz.Color" }
    field { name: "rs" number: 23 label: LABEL_REPEATED type: TYPE_STRING }
    field { name: "rm" number: 24 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".fz.All" }
    field { name: "ms" number: 25 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".fz.All.MsEntry" }
    field { name: "mm" number: 26 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".fz.All.MmEntry" }
    field { name: "mb" number: 27 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".fz.All.MbEntry" }
    field { name: "o1" number: 28 label: LABEL_OPTIONAL type: TYPE_STRING oneof_index: 0 }
    field { name: "o2" number: 29 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".fz.All" oneof_index: 0 }
    field { name: "far" number: 5000 label: LABEL_OPTIONAL type: TYPE_INT32 }
    oneof_decl { name: "pick" }
    nested_type {
      name: "MsEntry" options { map_entry: true }
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 }
    }
    nested_type {
      name: "MmEntry" options { map_entry: true }
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_SINT64 }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".fz.All" }
    }
    nested_type {
      name: "MbEntry" options { map_entry: true }
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_BOOL }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".fz.Color" }
    }
  }
)";

// Groups have no length prefix; they run until an end tag with the same field number. An "rg"
// element opens with 4 << 3 | 3 = 35 and closes with 36, and "inner" lets groups nest inside each
// other. "up" has no packed option, so proto2 writes one tag per element, unlike the repeated
// numbers of the proto3 message.
const char* kProto2 = R"(
  name: "fuzz2.proto" package: "fz2" syntax: "proto2"
  message_type {
    name: "Old"
    field { name: "n" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 default_value: "7" }
    field { name: "g" number: 2 label: LABEL_OPTIONAL type: TYPE_GROUP type_name: ".fz2.Old.G" }
    field { name: "rg" number: 4 label: LABEL_REPEATED type: TYPE_GROUP type_name: ".fz2.Old.G" }
    field { name: "up" number: 6 label: LABEL_REPEATED type: TYPE_UINT64 }
    nested_type {
      name: "G"
      field { name: "a" number: 3 label: LABEL_OPTIONAL type: TYPE_INT64 }
      field { name: "inner" number: 5 label: LABEL_OPTIONAL type: TYPE_GROUP type_name: ".fz2.Old.G" }
    }
  }
)";

// Each name must match a package and message in the schemas above. The last one decodes a map
// entry as a top-level message, which ordinary map fields never do.
const char* kTypes[] = {"fz.All", "fz2.Old", "fz.All.MmEntry"};

// Compares the second encoding with the first, not with the input, since arbitrary input may hold
// unknown fields or overlong varints. Only lengths are compared: Lua gives table keys no fixed
// order, so map entries need not come out in the same sequence.
const char* kRoundTrip = R"lua(
  local name, bytes = ...
  local t, err = pb.decode(name, bytes)
  if t == nil then
    assert(type(err) == "string", "no message")
    return
  end
  assert(type(t) == "table")
  local again = assert(pb.encode(name, t))
  local u = assert(pb.decode(name, again))
  assert(#assert(pb.encode(name, u)) == #again, "re-encoding changed the size")
)lua";

// Expects the Lua error message on top of the stack. The abort is what makes the fuzzer record the
// input as a crash.
[[noreturn]] void Die(const char* what, lua_State* L) {
    std::fprintf(stderr, "%s: %s\n", what, lua_tostring(L, -1));
    std::abort();
}

// Builds the Lua state once, on the first call, and reuses it for every later input, so each run
// has to leave the stack as it found it.
lua_State* State() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        lua_pushcfunction(s, bridge::PbModule::Open);
        lua_call(s, 0, 0);
        google::protobuf::FileDescriptorSet set;
        // The || also orders the work: the second file is added to the set only once the first has
        // parsed.
        if (!google::protobuf::TextFormat::ParseFromString(kProto3, set.add_file()) ||
            !google::protobuf::TextFormat::ParseFromString(kProto2, set.add_file())) {
            std::abort();
        }
        // pb.load is handed the schemas in binary form, as a serialized FileDescriptorSet.
        std::string bytes = set.SerializeAsString();
        lua_getglobal(s, "pb");
        lua_getfield(s, -1, "load");
        lua_pushlstring(s, bytes.data(), bytes.size());
        if (lua_pcall(s, 1, 1, 0) != 0 || !lua_toboolean(s, -1)) Die("pb.load", s);
        // Drops the pb table and the load result, so the stack is empty again.
        lua_settop(s, 0);
        // Compiled once here and kept as a global, so a run only pays for the call.
        if (luaL_loadstring(s, kRoundTrip) != 0) Die("load", s);
        lua_setglobal(s, "round_trip");
        return s;
    }();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte selects the message type, so an empty input has nothing to choose with.
    if (size == 0) return 0;
    lua_State* L = State();
    lua_getglobal(L, "round_trip");
    // A first byte of 7 gives 7 % 3 = 1, which is "fz2.Old".
    lua_pushstring(L, kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])]);
    // The explicit length keeps NUL bytes in the message. A one-byte input passes an empty
    // message.
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
    // The script has no pcall of its own, so an error raised by decode or encode ends here just
    // like a failed assert.
    if (lua_pcall(L, 2, 0, 0) != 0) Die("round trip", L);
    static unsigned runs = 0;
    // A full collection on every 256th run keeps garbage from piling up in the shared state
    // without slowing each run.
    if (++runs % 256 == 0) lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
