#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "bridge/pb_message.h"

struct lua_State;

namespace google::protobuf {
class Descriptor;
class DescriptorPool;
class EnumDescriptor;
}  // namespace google::protobuf

namespace bridge {

// The message types known to one pb module instance. protobuf's DescriptorPool parses and
// resolves the loaded descriptor sets; each message type is then compiled on first use into a
// PbMessage, whose field names, defaults and enum names are Lua values kept in the module's
// intern table (an array table whose string keys also cache type name lookups).
class PbSchema {
  public:
    PbSchema();
    ~PbSchema();
    PbSchema(const PbSchema&) = delete;
    PbSchema& operator=(const PbSchema&) = delete;

    // Adds the files of a serialized FileDescriptorSet. Files may come in any order; a file
    // already loaded with the same contents is accepted again. On failure returns false with a
    // message; files built before the failure stay loaded.
    bool Load(const void* data, size_t size, std::string* error);

    // The compiled message named by the string at nameIndex ("pkg.Msg" or ".pkg.Msg"), or
    // nullptr when no loaded file declares it. internIndex is the intern table's stack slot.
    const PbMessage* FindMessage(lua_State* L, int internIndex, int nameIndex);

  private:
    const PbMessage* Compile(lua_State* L, int internIndex, const google::protobuf::Descriptor* d);
    const PbEnum* CompileEnum(lua_State* L, int internIndex,
                              const google::protobuf::EnumDescriptor* e);
    // Pops the value on top of the stack into the next free intern slot and returns the slot.
    int Intern(lua_State* L, int internIndex);
    void BuildDefaults(lua_State* L, int internIndex, const google::protobuf::Descriptor* d,
                       PbMessage* m);

    std::unique_ptr<google::protobuf::DescriptorPool> pool_;
    std::unordered_map<const google::protobuf::Descriptor*, std::unique_ptr<PbMessage>> messages_;
    std::unordered_map<const google::protobuf::EnumDescriptor*, std::unique_ptr<PbEnum>> enums_;
    int nextSlot_ = 1;
};

}  // namespace bridge
