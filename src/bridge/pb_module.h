#pragma once

struct lua_State;

namespace bridge {

// The `pb` Lua module: protocol buffers over descriptor sets loaded at run time.
//
//   pb.load(bytes)            -> true | false, message
//       bytes: a serialized FileDescriptorSet (protoc --include_imports --descriptor_set_out).
//       Loads accumulate; reloading a file with the same contents is accepted.
//   pb.encode(typeName, tbl)  -> bytes | nil, message
//   pb.decode(typeName, bytes)-> tbl   | nil, message
//       typeName: the full message name, with or without a leading dot ("game.Login").
//
// Values: fields by their .proto names. Enums decode to value names (a number the enum does
// not declare stays a number) and encode from a name or a number. Repeated fields are arrays,
// maps are key -> value tables. 64-bit integers decode to a Lua number when the magnitude is at
// most 2^53 and to a decimal string beyond (so no digit is lost); encode takes an integral
// number or a decimal string. Other integers must be integral numbers in their type's range;
// bool takes booleans only, string and bytes take strings only.
//
// Decoded tables: a metatable makes absent singular scalars and enums read as their defaults
// (zero, false, "", the first enum value, or the proto2 declared default) without putting them
// in the table, so pairs() and re-encoding see only what was on the wire; absent repeated and
// map fields are present as empty tables; absent message fields are nil. For a set oneof, the
// table also maps the oneof's name to the set member's name. Unknown fields are skipped.
//
// Encoding writes fields in number order, packs repeated scalars of proto3 (or [packed=true]),
// and leaves out proto3 fields without presence that hold their zero value, which gives the
// same bytes as protobuf's own serializer for messages without maps. Keys that are not fields
// (such as the oneof name) are ignored; if several members of a oneof are set, all are written
// and readers keep the last by field number. Required fields are not checked, string fields
// are not checked for UTF-8, and extensions are not supported (on the wire they are skipped as
// unknown fields).
//
// Bad input (not a string or table, unknown type, wrong value types, truncated or malformed
// bytes, nesting beyond 100 levels) returns nil and a message naming the field; it never
// raises a Lua error.
class PbModule {
  public:
    // lua_CFunction entry point: builds the module, sets the global "pb" and returns the table.
    static int Open(lua_State* L);

  private:
    static int Load(lua_State* L);
    static int Encode(lua_State* L);
    static int Decode(lua_State* L);
    static int Collect(lua_State* L);
};

}  // namespace bridge
