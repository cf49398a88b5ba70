// pb.encode / pb.decode called from a Lua loop, for a small login answer (65 bytes on the wire)
// and a player record (437 bytes), with LuaJIT's JIT on and off. The ns_per_op counter is the
// cost of one call including the Lua loop around it; "bytes" is the size of the encoding (or
// of the JSON text for the lua-cjson yardsticks). An empty C function called the same way
// shows what a call costs on the machine at hand.

#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>

#include <lua.hpp>
#include <stdexcept>
#include <string>

#include "bench_goals.h"
#include "bridge/native_modules.h"

namespace {

// The schema as a FileDescriptorProto in text format, so the benchmark needs no protoc.
const char* kSchema = R"(
  name: "bench.proto" package: "game" syntax: "proto3"
  enum_type { name: "Faction" value { name: "NONE" number: 0 } value { name: "NORTH" number: 1 }
              value { name: "SOUTH" number: 2 } }
  message_type {
    name: "LoginAnswer"
    field { name: "code" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "uid" number: 2 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "token" number: 3 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "server_id" number: 4 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "server_time" number: 5 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "nickname" number: 6 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "level" number: 7 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "first_login" number: 8 label: LABEL_OPTIONAL type: TYPE_BOOL }
  }
  message_type {
    name: "Item"
    field { name: "id" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "count" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "uid" number: 3 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "bound" number: 4 label: LABEL_OPTIONAL type: TYPE_BOOL }
  }
  message_type {
    name: "Hero"
    field { name: "id" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "level" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "star" number: 3 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "skills" number: 4 label: LABEL_REPEATED type: TYPE_INT32 }
    field { name: "power" number: 5 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "faction" number: 6 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".game.Faction" }
  }
  message_type {
    name: "PlayerRecord"
    field { name: "uid" number: 1 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "name" number: 2 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "level" number: 3 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "exp" number: 4 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "vip" number: 5 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "gold" number: 6 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "diamond" number: 7 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "guild" number: 8 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "faction" number: 9 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".game.Faction" }
    field { name: "items" number: 10 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".game.Item" }
    field { name: "heroes" number: 11 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".game.Hero" }
    field { name: "counters" number: 12 label: LABEL_REPEATED type: TYPE_MESSAGE
            type_name: ".game.PlayerRecord.CountersEntry" }
    field { name: "unlocked" number: 13 label: LABEL_REPEATED type: TYPE_INT32 }
    field { name: "last_login" number: 14 label: LABEL_OPTIONAL type: TYPE_INT64 }
    nested_type {
      name: "CountersEntry" options { map_entry: true }
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 }
    }
  }
)";

// Runs once per Vm, after the schema is loaded, because the chunk itself calls pb.encode to make
// login_bytes and player_bytes. Tables, encoded strings and loop functions are globals since Vm
// finds them by name; a renamed one must be renamed in the BM_ functions too. The Lua loops that
// fill the player are deterministic: item 1 is id 1007, count 3, uid 500000001, not bound, so the
// encoded size stays fixed between runs. Each loop function takes the count first and fetches the
// function under test into a local, which keeps that table lookup out of the measured loop.
const char* kMessages = R"lua(
login = {
  code = 1, uid = 10000012345, token = "6f1c2a9be04d4e7f8a3b5c6d7e8f9012",
  server_id = 101, server_time = 1700000000, nickname = "Brakmor99", level = 35,
  first_login = true,
}
player = {
  uid = 10000012345, name = "Brakmor the Bold", level = 58, exp = 123456789, vip = 7,
  gold = 98765432, diamond = 12345, guild = "Northern Lights", faction = "NORTH",
  items = {}, heroes = {},
  counters = { daily_quest = 5, arena_wins = 120, login_days = 365, tower_floor = 42 },
  unlocked = { 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233 },
  last_login = 1700000000,
}
for i = 1, 12 do
  player.items[i] = { id = 1000 + i * 7, count = i * 3, uid = 500000000 + i, bound = i % 2 == 0 }
end
for i = 1, 6 do
  player.heroes[i] = { id = 200 + i, level = 50 + i, star = 1 + i % 5, skills = { 11 * i, 12 * i, 13 * i },
                       power = 150000 + i * 1234, faction = i % 2 == 0 and "SOUTH" or "NORTH" }
end
login_bytes = assert(pb.encode("game.LoginAnswer", login))
player_bytes = assert(pb.encode("game.PlayerRecord", player))

cjson = require "cjson"
login_json, player_json = cjson.encode(login), cjson.encode(player)

function encode_loop(n, name, msg)
  local encode = pb.encode
  for i = 1, n do encode(name, msg) end
end
function decode_loop(n, name, bytes)
  local decode = pb.decode
  for i = 1, n do decode(name, bytes) end
end

-- Yardsticks on the same machine: an empty C function, Lua building the decoded player's tables,
-- and lua-cjson on the same tables.
function empty_loop(n, name, value)
  local f = empty_c_function
  for i = 1, n do f(name, value) end
end
-- The decoded player's shape built by Lua code itself: what making the tables costs.
local meta = { __index = {} }
function lua_build_loop(n)
  local setmetatable = setmetatable
  for i = 1, n do
    local items = {}
    for k = 1, 12 do
      items[k] = setmetatable({ id = 1000 + k, count = k, uid = 500000000 + k, bound = k % 2 == 0 }, meta)
    end
    local heroes = {}
    for k = 1, 6 do
      heroes[k] = setmetatable({ id = 200 + k, level = 50 + k, star = 2, skills = { 11, 12, 13 },
                                 power = 150000, faction = "NORTH" }, meta)
    end
    setmetatable({ uid = 10000012345, name = "Brakmor the Bold", level = 58, exp = 123456789,
      vip = 7, gold = 98765432, diamond = 12345, guild = "Northern Lights", faction = "NORTH",
      items = items, heroes = heroes,
      counters = { daily_quest = 5, arena_wins = 120, login_days = 365, tower_floor = 42 },
      unlocked = { 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233 }, last_login = 1700000000 }, meta)
  end
end
function cjson_encode_loop(n, name, msg)
  local encode = cjson.encode
  for i = 1, n do encode(msg) end
end
function cjson_decode_loop(n, name, text)
  local decode = cjson.decode
  for i = 1, n do decode(text) end
end
)lua";

// Returning 0 tells Lua there are no results; the two arguments are left on the stack, and Lua
// discards them.
int EmptyCFunction(lua_State*) {
    return 0;
}

// One timed iteration is one lua_pcall that runs this many operations inside Lua, so the global
// lookups and the pcall in Loop are spread over 1000 operations. Run multiplies by the same
// constant to get the cost of one, so both must use it.
constexpr int kOpsPerCall = 1000;

// Owns one Lua state holding the schema, the messages and the loop functions. Each Run builds its
// own, so the JIT setting, compiled traces and garbage of one benchmark do not carry over to the
// next.
class Vm {
  public:
    // The order matters: the libraries and native modules come first, then the globals DESC and
    // empty_c_function, then the schema load, then the messages that are encoded with it, and the
    // JIT switch last.
    explicit Vm(bool jit) : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        bridge::OpenNativeModules(L_);
        google::protobuf::FileDescriptorSet set;
        // add_file() places the parsed file inside a set, since it is the serialized
        // FileDescriptorSet, not the single file, that pb.load receives below.
        if (!google::protobuf::TextFormat::ParseFromString(kSchema, set.add_file())) {
            throw std::runtime_error("bad schema text");
        }
        std::string bytes = set.SerializeAsString();
        // The length is passed explicitly because serialized descriptors may contain zero bytes,
        // which would cut short a string pushed as C text.
        lua_pushlstring(L_, bytes.data(), bytes.size());
        lua_setglobal(L_, "DESC");
        lua_pushcfunction(L_, EmptyCFunction);
        lua_setglobal(L_, "empty_c_function");
        // Lua's assert turns a failed load into a Lua error, which Do rethrows as a C++ exception,
        // so no benchmark runs without its schema.
        Do("assert(pb.load(DESC))");
        Do(kMessages);
        // jit.off() stops new compilation, and jit.flush() drops traces that the setup code may
        // already have produced, so the loops run in the interpreter alone.
        if (!jit) Do("jit.off(); jit.flush()");
    }
    ~Vm() { lua_close(L_); }
    // A copy would hold the same lua_State, and the second destructor would close it again.
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    // For a string lua_objlen gives its length in bytes, which is why callers name an encoded
    // global, not the message table. The pop leaves the stack as it was found.
    size_t Size(const char* global) {
        lua_getglobal(L_, global);
        size_t n = lua_objlen(L_, -1);
        lua_pop(L_, 1);
        return n;
    }

    // Calls fn(kOpsPerCall, type, global value).
    void Loop(const char* fn, const char* type, const char* global) {
        // Function first, then the three arguments in order, as lua_pcall expects. It removes all
        // four and asks for no results, so the stack does not grow however many iterations run.
        lua_getglobal(L_, fn);
        lua_pushinteger(L_, kOpsPerCall);
        lua_pushstring(L_, type);
        lua_getglobal(L_, global);
        // A misspelled loop name pushes nil, and the call then fails here. runtime_error copies
        // the message, so it outlives the Lua state that held it.
        if (lua_pcall(L_, 3, 0, 0) != 0) throw std::runtime_error(lua_tostring(L_, -1));
    }

  private:
    // Syntax errors and runtime errors both give a nonzero result, so either one ends the setup
    // with Lua's own message.
    void Do(const char* code) {
        if (luaL_dostring(L_, code) != 0) throw std::runtime_error(lua_tostring(L_, -1));
    }
    lua_State* L_;
};

// The Vm is built before the timed loop, so loading the schema and building the messages is not
// measured. `value` names what the loop works on, while `bytes` names the string whose length is
// reported; they differ when encoding, where the input is a table.
void Run(benchmark::State& state, bool jit, const char* fn, const char* type, const char* value,
         const char* bytes) {
    Vm vm(jit);
    state.counters["bytes"] = static_cast<double>(vm.Size(bytes));
    for (auto _ : state) vm.Loop(fn, type, value);
    // kIsRate divides the value by the elapsed time and kInvert takes the reciprocal, leaving time
    // per operation; the 1e-9 factor makes it nanoseconds. For example, 2000 iterations in 1 s
    // give 2000 * 1000 * 1e-9 = 0.002, inverted to 500 ns per operation.
    state.counters["ns_per_op"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kOpsPerCall * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PbEncodeLogin(benchmark::State& s, bool jit) {
    Run(s, jit, "encode_loop", "game.LoginAnswer", "login", "login_bytes");
}
// The encoded string is both the input and the source of the size.
void BM_PbDecodeLogin(benchmark::State& s, bool jit) {
    Run(s, jit, "decode_loop", "game.LoginAnswer", "login_bytes", "login_bytes");
}
void BM_PbEncodePlayer(benchmark::State& s, bool jit) {
    Run(s, jit, "encode_loop", "game.PlayerRecord", "player", "player_bytes");
}
void BM_PbDecodePlayer(benchmark::State& s, bool jit) {
    Run(s, jit, "decode_loop", "game.PlayerRecord", "player_bytes", "player_bytes");
}

// Takes the same type name and table as BM_PbEncodeLogin, so the two rows differ only in the C
// function called.
void BM_EmptyCFunction(benchmark::State& s, bool jit) {
    Run(s, jit, "empty_loop", "game.LoginAnswer", "login", "login_bytes");
}
// lua_build_loop uses only the count and ignores the other two arguments. The size is that of the
// encoded player, matching the decode row it is compared with.
void BM_LuaBuildPlayer(benchmark::State& s, bool jit) {
    Run(s, jit, "lua_build_loop", "", "player", "player_bytes");
}
// The cjson loops ignore the type argument, as JSON needs no schema; it is passed only because
// Loop pushes three arguments.
void BM_CjsonEncodeLogin(benchmark::State& s, bool jit) {
    Run(s, jit, "cjson_encode_loop", "", "login", "login_json");
}
void BM_CjsonDecodeLogin(benchmark::State& s, bool jit) {
    Run(s, jit, "cjson_decode_loop", "", "login_json", "login_json");
}
void BM_CjsonEncodePlayer(benchmark::State& s, bool jit) {
    Run(s, jit, "cjson_encode_loop", "", "player", "player_json");
}
void BM_CjsonDecodePlayer(benchmark::State& s, bool jit) {
    Run(s, jit, "cjson_decode_loop", "", "player_json", "player_json");
}

// The second macro argument becomes part of the row's name, as in "BM_PbEncodePlayer/jit_on". main
// looks results up by those names, so a changed label or function name must be changed there as
// well.
BENCHMARK_CAPTURE(BM_EmptyCFunction, jit_on, true);
BENCHMARK_CAPTURE(BM_EmptyCFunction, jit_off, false);
BENCHMARK_CAPTURE(BM_PbEncodeLogin, jit_on, true);
BENCHMARK_CAPTURE(BM_PbEncodeLogin, jit_off, false);
BENCHMARK_CAPTURE(BM_PbDecodeLogin, jit_on, true);
BENCHMARK_CAPTURE(BM_PbDecodeLogin, jit_off, false);
BENCHMARK_CAPTURE(BM_PbEncodePlayer, jit_on, true);
BENCHMARK_CAPTURE(BM_PbEncodePlayer, jit_off, false);
BENCHMARK_CAPTURE(BM_PbDecodePlayer, jit_on, true);
BENCHMARK_CAPTURE(BM_PbDecodePlayer, jit_off, false);
BENCHMARK_CAPTURE(BM_LuaBuildPlayer, jit_on, true);
BENCHMARK_CAPTURE(BM_LuaBuildPlayer, jit_off, false);
BENCHMARK_CAPTURE(BM_CjsonEncodeLogin, jit_on, true);
BENCHMARK_CAPTURE(BM_CjsonDecodeLogin, jit_on, true);
BENCHMARK_CAPTURE(BM_CjsonEncodePlayer, jit_on, true);
BENCHMARK_CAPTURE(BM_CjsonDecodePlayer, jit_on, true);

}  // namespace

int main(int argc, char** argv) {
    // Initialize removes the flags it knows from argv, so whatever remains afterwards is reported
    // as unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The reporter has to be handed to the run and queried only afterwards, since the goals are
    // computed from the rows it received.
    benchgoals::GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ngoals (a 437-byte message, µs per operation)\n");
    // These strings must match the capture labels above exactly.
    for (const char* jit : {"jit_on", "jit_off"}) {
        const std::string mode = std::string(" (") + jit + ")";
        const double enc = reporter.Counter(std::string("BM_PbEncodePlayer/") + jit, "ns_per_op");
        const double dec = reporter.Counter(std::string("BM_PbDecodePlayer/") + jit, "ns_per_op");
        // A negative value stands for no result and is passed on undivided; otherwise nanoseconds
        // become microseconds, so 2400 ns is compared as 2.4 with the goal of 3.0.
        benchgoals::PrintGoal(("pb encode" + mode).c_str(), enc < 0 ? enc : enc / 1000, 3.0, " us");
        benchgoals::PrintGoal(("pb decode" + mode).c_str(), dec < 0 ? dec : dec / 1000, 3.5, " us");
    }
    benchmark::Shutdown();
    return 0;
}
