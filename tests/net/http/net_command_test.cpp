// Gateway commands and the command envelope, down to the exact bytes the servers compare.

#include "net/http/net_command.h"

#include <gtest/gtest.h>

#include <memory>

#include "bridge/lua_state.h"
#include "net/http/command_envelope.h"
#include "net/http/http_manager_lua.h"
#include "support/test_support.h"

namespace {

using shell::CommandEnvelope;
using shell::NetCommand;

// The counter is shared by the whole process and other tests move it too, so the numbers are
// checked relative to its value at the start.
TEST(NetCommandTest, CommandsAreNumberedOneUpFromTheProcessCounter) {
    const std::int64_t before = NetCommand::LastCid();
    NetCommand a("A", "a");
    NetCommand b("B", "b");
    EXPECT_EQ(a.Cid(), before + 1);
    EXPECT_EQ(b.Cid(), before + 2);
    EXPECT_EQ(NetCommand::LastCid(), before + 2);
}

TEST(NetCommandTest, ScriptsChainParamsAndHearWhyAValueHasNoJsonForm) {
    bridge::LuaState lua;
    shell::RegisterHttpManagerLua(lua);
    // A parameter nested deeper than the scripts may have it, set on the C++ side.
    auto deep = std::make_shared<NetCommand>("S", "deep");
    base::Json nested = base::Json::array();
    // The innermost array is level 1 and the loop wraps it 199 times, giving 200 levels against a
    // limit of 128. AddParam on the C++ side accepts this; the limit applies when a script reads
    // the value.
    for (int i = 1; i < 200; ++i) nested = base::Json::array({std::move(nested)});
    deep->AddParam("k", std::move(nested));
    lua.Set("deep", deep);
    lua.DoString(R"(
        local cmd = NetCommand.new("HeroService", "levelUp")
        same = cmd:AddParam("heroId", 7):AddParam({name = "Ayla"}):AddParam("tags", {"a", "b"}) == cmd
        local t = {}
        for _ = 1, 200 do t = {t} end
        okTable, errTable = pcall(function() cmd:AddParam(t) end)
        okKeyed, errKeyed = pcall(function() cmd:AddParam("k", {f = print}) end)
        okMixed, errMixed = pcall(cmd.AddParam, cmd, {1, x = 2})
        okRead, errRead = pcall(function() local v = deep:GetParamJsonData("k") end)
        dumped = cmd:DumpJson()
    )",
                 "=cmd.lua");
    EXPECT_TRUE(lua.Get<bool>("same"));
    EXPECT_FALSE(lua.Get<bool>("okTable"));
    EXPECT_EQ(lua.Get<std::string>("errTable"), "cmd.lua:6: table nested deeper than 128");
    EXPECT_FALSE(lua.Get<bool>("okKeyed"));
    EXPECT_EQ(lua.Get<std::string>("errKeyed"), "cmd.lua:7: a function has no JSON form");
    EXPECT_FALSE(lua.Get<bool>("okMixed"));
    // No file and line here: pcall calls the bound method directly, so there is no Lua line to
    // name. The other calls go through a Lua function and get one.
    EXPECT_EQ(lua.Get<std::string>("errMixed"), "a table with mixed keys has no JSON form");
    EXPECT_FALSE(lua.Get<bool>("okRead"));
    EXPECT_EQ(lua.Get<std::string>("errRead"), "cmd.lua:9: JSON nested deeper than 128");
    // The failed calls left the command as it was.
    const std::string dumped = lua.Get<std::string>("dumped");
    EXPECT_NE(dumped.find(R"("args":{"heroId":7,"name":"Ayla","tags":["a","b"]})"),
              std::string::npos)
        << dumped;
}

TEST(NetCommandTest, AddParamChainsReplacesAndCopiesObjects) {
    NetCommand c("ServerService", "loadServerList");
    c.AddParam("deviceid", 1).AddParam("name", "x").AddParam("deviceid", 2);
    // The object's members are merged in as single parameters: "name" changes from "x" to "y" and
    // "list" is added at the end.
    c.AddParam(base::Json::parse(R"({"list":[1,2],"name":"y"})"));
    EXPECT_EQ(c.GetParamInt("deviceid"), 2);
    EXPECT_EQ(c.GetParamString("name"), "y");
    EXPECT_EQ(c.GetParamJsonData("list"), base::Json::parse("[1,2]"));
    // Three different refusals: a missing key is out_of_range, a value of the wrong type is
    // invalid_argument, and so is a whole-parameter argument that is not an object.
    EXPECT_THROW(c.GetParamInt("missing"), std::out_of_range);
    EXPECT_THROW(c.GetParamInt("name"), std::invalid_argument);
    EXPECT_THROW(c.AddParam(base::Json::array()), std::invalid_argument);
    EXPECT_EQ(c.ToString(), "class = ServerService, method = loadServerList");
    // Keys keep the order they were first set in.
    EXPECT_EQ(
        base::DumpJson(c.DumpJson()),
        "{\"cid\":" + std::to_string(c.Cid()) +
            R"(,"class":"ServerService","method":"loadServerList","args":{"deviceid":2,"name":"y","list":[1,2]}})");
}

TEST(CommandEnvelopeTest, TheServerListRequestMatchesTheStoredBytes) {
    std::string expected =
        testsupport::ReadFile(std::string(BRAKMOR_TEST_DATA) + "/net/server_list_envelope.txt");
    // Drops the line break that ends the stored file, as the envelope has none.
    if (!expected.empty() && expected.back() == '\n') expected.pop_back();
    // ServerListRequest() creates a command and so takes the next number; it has to be worked out
    // before the call. The marker @CID@ is 5 characters long, and replace() throws if the file
    // does not hold it.
    const std::int64_t cid = NetCommand::LastCid() + 1;
    expected.replace(expected.find("@CID@"), 5, std::to_string(cid));
    EXPECT_EQ(CommandEnvelope::ServerListRequest(3, 190, 1), expected);
}

TEST(CommandEnvelopeTest, FirstCommandNameIsClassDotMethodOfCommandEnvelopesOnly) {
    NetCommand c("UserService", "login");
    NetCommand d("Other", "second");
    // The second command is there to show that only the first one gives the name.
    const std::string envelope = CommandEnvelope::BuildText({}, {&c, &d});
    EXPECT_EQ(CommandEnvelope::FirstCommandName(envelope), "UserService.login");
    // Each text breaks one condition: not JSON, not an object, another tUri, no commands, a class
    // that is not a string, no args. All of them must give an empty name and not throw, since a
    // request may carry any text.
    for (const char* text :
         {"", "not json", "[]",
          R"({"tUri":"Other.call","args":{"commands":[{"class":"a","method":"b"}]}})",
          R"({"tUri":"Command.sendCommand","args":{"commands":[]}})",
          R"({"tUri":"Command.sendCommand","args":{"commands":[{"class":1,"method":"b"}]}})",
          R"({"tUri":"Command.sendCommand"})"}) {
        EXPECT_EQ(CommandEnvelope::FirstCommandName(text), "") << text;
    }
}

}  // namespace
