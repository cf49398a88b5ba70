// Gateway commands and the command envelope, down to the exact bytes the servers compare.

#include "net/http/net_command.h"

#include <gtest/gtest.h>

#include "net/http/command_envelope.h"
#include "support/test_support.h"

namespace {

using shell::CommandEnvelope;
using shell::NetCommand;

TEST(NetCommandTest, CommandsAreNumberedOneUpFromTheProcessCounter) {
    const std::int64_t before = NetCommand::LastCid();
    NetCommand a("A", "a");
    NetCommand b("B", "b");
    EXPECT_EQ(a.Cid(), before + 1);
    EXPECT_EQ(b.Cid(), before + 2);
    EXPECT_EQ(NetCommand::LastCid(), before + 2);
}

TEST(NetCommandTest, AddParamChainsReplacesAndCopiesObjects) {
    NetCommand c("ServerService", "loadServerList");
    c.AddParam("deviceid", 1).AddParam("name", "x").AddParam("deviceid", 2);
    c.AddParam(base::Json::parse(R"({"list":[1,2],"name":"y"})"));
    EXPECT_EQ(c.GetParamInt("deviceid"), 2);
    EXPECT_EQ(c.GetParamString("name"), "y");
    EXPECT_EQ(c.GetParamJsonData("list"), base::Json::parse("[1,2]"));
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
    if (!expected.empty() && expected.back() == '\n') expected.pop_back();
    const std::int64_t cid = NetCommand::LastCid() + 1;
    expected.replace(expected.find("@CID@"), 5, std::to_string(cid));
    EXPECT_EQ(CommandEnvelope::ServerListRequest(3, 190, 1), expected);
}

TEST(CommandEnvelopeTest, FirstCommandNameIsClassDotMethodOfCommandEnvelopesOnly) {
    NetCommand c("UserService", "login");
    NetCommand d("Other", "second");
    const std::string envelope = CommandEnvelope::BuildText({}, {&c, &d});
    EXPECT_EQ(CommandEnvelope::FirstCommandName(envelope), "UserService.login");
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
