// The whole program against the development server: a script connects to the game server,
// sends a request, receives the echo through "EVTM.dispatch", posts a gateway command and
// reads its ResponseVO; then a gateway failure reaches the script as an error it handles.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"
#include "net/net_test_util.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunProcess;
using testsupport::TempDir;
using testsupport::WriteFile;

const std::string kBrakmor = std::string(BRAKMOR_BINARY_DIR) + "/bin/brakmor";

// Lines the script printed with the "NETTEST " prefix, in order.
std::vector<std::string> ScriptLines(const std::string& out) {
    // Walks the output line by line. A last line without a newline ends at out.size(), and the
    // step past it then ends the loop.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < out.size()) {
        std::size_t nl = out.find('\n', pos);
        if (nl == std::string::npos) nl = out.size();
        const std::string line = out.substr(pos, nl - pos);
        // The rfind with position 0 is a prefix test, so the marker counts only at the start of a
        // line. The 8 characters cut off are "NETTEST " with its space.
        if (line.rfind("NETTEST ", 0) == 0) lines.push_back(line.substr(8));
        pos = nl + 1;
    }
    return lines;
}

// The script is driven by events: each answer starts the next step, and `stage` tells which Post
// an EVENT_END_PHP_REQ belongs to (1 the server list, 2 the script's own command, 3 the refused
// address). GAME_HOST, GAME_PORT and REFUSED_URL are globals the test writes in front of it. In
// this raw string \0 reaches Lua as an escape, so the message has a zero byte in the middle and is
// 5 + 1 + 5 = 11 bytes long.
constexpr const char* kScript = R"LUA(
local nm, hm, req, loader
local stage = 0
local function say(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    print("NETTEST " .. table.concat(parts, " "))
end

EVTM = {}
function EVTM.dispatch(key, param)
    if key == "sys_tcp_connect_success" then
        say("connected")
        req = nm:SendRequestMsg(1001, "hello\0world")
        say("request", req.RequestID, req:KeepWaiting())
    elseif key == "sys_tcp_disconnected" then
        say("disconnected")
        Application.Quit()
    elseif key == 1001 then
        say("echo", type(param), #param, param == "hello\0world")
        req:SetMessage(param)
        say("reply", req:KeepWaiting(), req.Current == param)
        loader = hm:Post(HostConfig.centerHost, CommandEnvelope.ServerListRequest(0, 190, 1))
        stage = 1
        say("posted", loader.pid)
    elseif key == "event_start_php_req" or key == "event_end_php_req" then
        say(key, param)
    elseif key == "event_error_php_req" then
        say("error_php", param[1].pid == loader.pid, param[2].url == REFUSED_URL, param[3] == nil, param[4])
    elseif key == "EVENT_END_PHP_REQ" and stage == 1 then
        local vo = ResponseVO.new(loader.Current, 42)
        local content = vo:GetContent()
        say("gateway", vo:GetErrorCode(), content.servers["1"].host, vo:GetStartLoadTime(), vo:GetEventFlag())
        -- A command of the scripts' own, with an answer code they judge themselves.
        local cmd = NetCommand.new("UserService", "login"):AddParam("errorcode", ErrorCode.CODE_SESSION_INVALID)
        local body = '{"tUri":"Command.sendCommand","args":{"commands":[' .. cmd:DumpJson() .. ']}}'
        loader = hm:Post(HostConfig.centerHost, body)
        stage = 2
    elseif key == "EVENT_END_PHP_REQ" and stage == 2 then
        local vo = ResponseVO.new(loader.Current, 0)
        say("own", vo:GetErrorCode() == ErrorCode.CODE_SESSION_INVALID, vo:GetContent().class, vo:GetContent().cid)
        loader = hm:Post(REFUSED_URL, "{}", false, 2000)
        stage = 3
    elseif key == "EVENT_END_PHP_REQ" and stage == 3 then
        say("failed", loader.isDone, loader.error ~= "")
        -- An answer that is not JSON is an error the script catches.
        local ok, err = pcall(ResponseVO.new, "<html>oops</html>", 0)
        say("bad answer", ok, tostring(err):find("not JSON") ~= nil)
        Application.Quit()
    end
end

function Main()
    nm = LuaHelper.GetNetworkManager()
    hm = LuaHelper.GetHttpManager()
    say("main", nm ~= nil, hm ~= nil)
    nm:Connect(GAME_HOST, GAME_PORT)
end
)LUA";

// Runs the script against a local development server and compares everything it said, in order,
// with one list. The server object lives until the end of the test because its record of requests
// is read after the program has quit.
TEST(NetDevServerTest, AScriptTalksToTheGameServerAndTheGateway) {
    nettest::DevServer server;
    TempDir dir("brakmor-net-e2e");
    const fs::path package = dir / "package";
    base::Json config = base::Json::object();
    // Sends the "center" endpoint to the development server's gateway, the address the script then
    // posts to as HostConfig.centerHost.
    config["endpointHosts"] = {{"center", server.Gateway()}};
    WriteFile(package / "config" / "shell.json", base::DumpJson(config));
    // An address where the connection is meant to fail, so that the third Post takes the error
    // path.
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/gateway/json.php";
    // The host and the URL are written as quoted Lua strings and the port as a bare number. They
    // stand before the script's own code, so they are set by the time Main connects.
    std::string script = std::string("GAME_HOST = \"") + server.GameHost() +
                         "\"\nGAME_PORT = " + std::to_string(server.GamePort()) +
                         "\nREFUSED_URL = \"" + refused + "\"\n" + kScript;
    WriteFile(package / "assets" / "data" / "lua64" / "Main.lua", script);

    // Frames run on a virtual clock while the sockets answer in real time, so the frame limit is
    // set very high: 400000 frames of 0.02 are 8000 virtual seconds. The script normally quits by
    // itself, and the 60 real seconds bound a run that hangs.
    auto r = RunProcess({kBrakmor, "--package", package.string(), "--home", (dir / "home").string(),
                         "--fixed-dt", "0.02", "--frames", "400000"},
                        {}, std::chrono::seconds(60));
    ASSERT_FALSE(r.timedOut) << r.err;
    const auto lines = ScriptLines(r.out);
    // Both streams go into the failure messages, as a missing script line is often explained by an
    // error on stderr.
    const std::string all = r.out + "\n--- stderr ---\n" + r.err;
    // The whole conversation in order. KeepWaiting turns from true to false once SetMessage has
    // stored the reply. Request ids and pids both start at 0 and count separately. The 42 is the
    // start time handed to ResponseVO.new coming back. The script's own command has cid 2 because
    // the server list request took 1.
    const std::vector<std::string> expected = {
        "main true true",
        "connected",
        "request 0 true",  // the first request of the process is number 0
        "echo string 11 true",
        "reply false true",
        "event_start_php_req 0",  // raised inside Post
        "posted 0",               // and the first gateway request has pid 0
        "event_end_php_req 0",
        "gateway 0 " + server.GameGateway() + " 42 0",
        "event_start_php_req 1",
        "event_end_php_req 1",
        "own true UserService 2",
        "event_start_php_req 2",
        "event_end_php_req 2",
        "error_php true true true 10061",
        "failed false true",
        "bad answer false true",
    };
    EXPECT_EQ(lines, expected) << all;
    EXPECT_TRUE(r.Exited(0)) << all;
    // The gateway received the shell's envelope with the first command number of the process.
    auto received = base::Json::parse(nettest::HttpGet(server.Control() + "/requests"));
    // Guards the index below, which needs at least one recorded request.
    ASSERT_GE(received.size(), 1u);
    // The comma belongs to the text searched for: without it a cid of 10 or 12 would match as
    // well.
    EXPECT_NE(received[0]["body"].get<std::string>().find("\"cid\":1,"), std::string::npos)
        << received[0]["body"];
}

}  // namespace
