#include "bridge/pb_module.h"

#include <exception>
#include <lua.hpp>
#include <memory>
#include <string>

#include "bridge/pb_buffer.h"
#include "bridge/pb_codec.h"
#include "bridge/pb_schema.h"

namespace bridge {

namespace {

struct PbState {
    PbSchema schema;
    PbBuffer buffer;
    // Set while an encode writes the shared buffer: a finalizer run by the collector at the
    // final string push may encode again, and then it takes a buffer of its own.
    bool bufferBusy = false;
    // The type name string of the last call and its message. The string is pinned in the intern
    // table, so while it is cached no other string can take its address.
    const char* lastName = nullptr;
    const PbMessage* lastMessage = nullptr;
};

class BufferClaim {
  public:
    explicit BufferClaim(PbState* st) : st_(st), owner_(!st->bufferBusy) {
        if (owner_) st_->bufferBusy = true;
    }
    ~BufferClaim() {
        if (owner_) st_->bufferBusy = false;
    }
    BufferClaim(const BufferClaim&) = delete;
    BufferClaim& operator=(const BufferClaim&) = delete;
    PbBuffer* Buffer() { return owner_ ? &st_->buffer : &local_; }

  private:
    PbState* st_;
    bool owner_;
    PbBuffer local_;
};

constexpr int kIntern = lua_upvalueindex(2);  // the intern table
constexpr size_t kKeepBuffer = 1 << 20;       // larger encode buffers are released after use

// Puts the intern table in a stack slot for the codec: the codec reads it a few hundred times
// per message, and a plain slot resolves faster than an upvalue.
int PushIntern(lua_State* L) {
    lua_pushvalue(L, kIntern);
    return lua_gettop(L);
}

PbState* State(lua_State* L) {
    return static_cast<PbState*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// A missing argument reads as nil, as in Lua itself.
std::string TypeNameOf(lua_State* L, int index) {
    int type = lua_type(L, index);
    return lua_typename(L, type == LUA_TNONE ? LUA_TNIL : type);
}

std::string StringAt(lua_State* L, int index) {
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return std::string(s, len);
}

int Failure(lua_State* L, int first, const std::string& message) {
    if (first == 0)
        lua_pushboolean(L, 0);
    else
        lua_pushnil(L);
    lua_pushlstring(L, message.data(), message.size());
    return 2;
}

// Finds the message named by argument 1, or explains why not.
const PbMessage* FindType(lua_State* L, PbState* st, const char* fn, std::string* error) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        *error = std::string(fn) + ": message type name expected, got " + TypeNameOf(L, 1);
        return nullptr;
    }
    const char* name = lua_tolstring(L, 1, nullptr);
    if (name == st->lastName) return st->lastMessage;
    const PbMessage* m = st->schema.FindMessage(L, kIntern, 1);
    if (!m) {
        *error = std::string(fn) + ": unknown message type '" + StringAt(L, 1) + "'";
        return nullptr;
    }
    lua_pushvalue(L, 1);
    lua_rawseti(L, kIntern, 0);
    st->lastName = name;
    st->lastMessage = m;
    return m;
}

}  // namespace

int PbModule::Load(lua_State* L) {
    PbState* st = State(L);
    std::string error;
    try {
        if (lua_type(L, 1) != LUA_TSTRING) {
            error = "pb.load: descriptor set bytes expected, got " + TypeNameOf(L, 1);
        } else {
            size_t len = 0;
            const char* bytes = lua_tolstring(L, 1, &len);
            if (st->schema.Load(bytes, len, &error)) {
                lua_pushboolean(L, 1);
                return 1;
            }
            error = "pb.load: " + error;
        }
    } catch (const std::exception& e) {
        error = std::string("pb.load: ") + e.what();
    }
    return Failure(L, 0, error);
}

int PbModule::Encode(lua_State* L) {
    PbState* st = State(L);
    std::string error;
    try {
        if (const PbMessage* m = FindType(L, st, "pb.encode", &error)) {
            if (lua_type(L, 2) != LUA_TTABLE) {
                error = "pb.encode: " + m->fullName + ": table expected, got " + TypeNameOf(L, 2);
            } else {
                BufferClaim claim(st);
                PbBuffer* out = claim.Buffer();
                out->Clear();
                PbCodec codec(L, PushIntern(L), out);
                if (codec.Encode(*m, 2)) {
                    const char* data =
                        out->Size() ? reinterpret_cast<const char*>(out->Data()) : "";
                    lua_pushlstring(L, data, out->Size());
                    out->Trim(kKeepBuffer);
                    return 1;
                }
                out->Trim(kKeepBuffer);
                error = "pb.encode: " + m->fullName + ": " + codec.Error();
            }
        }
    } catch (const std::exception& e) {
        error = std::string("pb.encode: ") + e.what();
    }
    return Failure(L, 1, error);
}

int PbModule::Decode(lua_State* L) {
    PbState* st = State(L);
    std::string error;
    try {
        if (const PbMessage* m = FindType(L, st, "pb.decode", &error)) {
            if (lua_type(L, 2) != LUA_TSTRING) {
                error = "pb.decode: " + m->fullName + ": bytes expected, got " + TypeNameOf(L, 2);
            } else {
                size_t len = 0;
                const char* bytes = lua_tolstring(L, 2, &len);
                PbCodec codec(L, PushIntern(L), nullptr);
                if (codec.Decode(*m, reinterpret_cast<const uint8_t*>(bytes), len)) return 1;
                error = "pb.decode: " + m->fullName + ": " + codec.Error();
            }
        }
    } catch (const std::exception& e) {
        error = std::string("pb.decode: ") + e.what();
    }
    return Failure(L, 1, error);
}

int PbModule::Collect(lua_State* L) {
    std::destroy_at(static_cast<PbState*>(lua_touserdata(L, 1)));
    return 0;
}

int PbModule::Open(lua_State* L) {
    auto* st = static_cast<PbState*>(lua_newuserdata(L, sizeof(PbState)));
    std::construct_at(st);
    // The finalizer is attached only once the state is fully built.
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, Collect);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    const int state = lua_gettop(L);
    lua_newtable(L);
    const int intern = state + 1;

    static const luaL_Reg functions[] = {
        {"load", Load}, {"encode", Encode}, {"decode", Decode}, {nullptr, nullptr}};
    lua_createtable(L, 0, 3);
    for (const luaL_Reg* r = functions; r->name; ++r) {
        lua_pushvalue(L, state);
        lua_pushvalue(L, intern);
        lua_pushcclosure(L, r->func, 2);
        lua_setfield(L, -2, r->name);
    }
    lua_pushvalue(L, -1);
    lua_setglobal(L, "pb");
    return 1;
}

}  // namespace bridge
