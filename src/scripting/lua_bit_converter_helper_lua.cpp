/*
 * Publishes the binary record helper to Lua as static functions. A script gets a reader from
 * OpenReader or a writer from OpenWrite and passes it as the first argument to the later calls,
 * ending with FinishRead or FinishWrite.
 */
#include "scripting/lua_bit_converter_helper_lua.h"

#include "bridge/bridge.h"
#include "scripting/lua_bit_converter_helper.h"

namespace shell {

void RegisterLuaBitConverterHelperLua(bridge::LuaState& lua) {
    using H = LuaBitConverterHelper;
    // The reader and writer classes are registered without members, so scripts work on them
    // through the helper's functions.
    bridge::Class<base::BinaryReader>(lua, "BinaryReader");
    bridge::Class<base::BinaryWriter>(lua, "BinaryWriter");
    bridge::Class<H>(lua, "LuaBitConverterHelper")
        .Static("OpenReader", &H::OpenReader)
        .Static("ReadInt32", &H::ReadInt32)
        .Static("ReadInt64", &H::ReadInt64)
        .Static("ReadFloat", &H::ReadFloat)
        .Static("ReadBool", &H::ReadBool)
        .Static("ReadString", &H::ReadString)
        .Static("Seek", &H::Seek)
        .Static("FinishRead", &H::FinishRead)
        .Static("OpenWrite", &H::OpenWrite)
        .Static("WriteInt32", &H::WriteInt32)
        .Static("WriteInt16", &H::WriteInt16)
        .Static("WriteInt64", &H::WriteInt64)
        .Static("WriteByte", &H::WriteByte)
        .Static("WriteFloat", &H::WriteFloat)
        .Static("WriteBool", &H::WriteBool)
        .Static("WriteString", &H::WriteString)
        .Static("FinishWrite", &H::FinishWrite);
}

}  // namespace shell
