// The host settings: the central gateway URL comes from the deployment settings, and the
// scripts read the constants under their names (and may replace centerHost and ConfigPath).

#include <gtest/gtest.h>

#include <string>

#include "core/app_const.h"
#include "core/app_const_lua.h"
#include "core/host_config.h"
#include "core/host_config_lua.h"
#include "engine/package.h"
#include "support/shell/shell_world.h"
#include "support/test_support.h"

namespace {

using testsupport::ShellWorld;

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

// One row: the text of the settings and the URL that must come out of it.
struct GatewayCase {
    const char* name;
    const char* shellJson;
    const char* expected;  // "" when the settings name no gateway
};

class CenterHostTest : public ::testing::TestWithParam<GatewayCase> {};

TEST_P(CenterHostTest, ComesFromTheDeploymentSettings) {
    ShellWorld env(ShellWorld::Options().Config(GetParam().shellJson));
    EXPECT_EQ(shell::HostConfig::CenterHostOf(env.app->Package()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CenterHostTest,
    ::testing::Values(
        GatewayCase{"GatewayHost", R"({"gatewayHost": "gw.example.net"})",
                    "http://gw.example.net:10240/gateway/json.php"},
        GatewayCase{
            "WholeUrlWins",
            R"({"gatewayHost": "ignored", "endpointHosts": {"center": "http://127.0.0.1:4711/gateway/json.php"}})",
            "http://127.0.0.1:4711/gateway/json.php"},
        GatewayCase{"EmptyUrlFallsBack", R"({"gatewayHost": "h", "endpointHosts": {"center": ""}})",
                    "http://h:10240/gateway/json.php"},
        GatewayCase{"Nothing", "{}", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostConfigTest, LoadKeepsTheCurrentUrlWhenTheSettingsNameNone) {
    // centerHost is static and outlives the world, so it is put back at the end; otherwise later
    // tests would start with this one's URL.
    const std::string saved = shell::HostConfig::centerHost;
    {
        // This world is built without settings that name a gateway, so Load finds no URL and must
        // not blank the one already set.
        ShellWorld env;
        shell::HostConfig::centerHost = "http://kept/gateway/json.php";
        shell::HostConfig::Load(env.app->Package());
        EXPECT_EQ(shell::HostConfig::centerHost, "http://kept/gateway/json.php");
    }
    {
        // Now the settings do name a gateway, and Load must replace the URL kept by the block
        // above.
        ShellWorld env(ShellWorld::Options().Config(R"({"gatewayHost": "10.0.0.2"})"));
        shell::HostConfig::Load(env.app->Package());
        EXPECT_EQ(shell::HostConfig::centerHost, "http://10.0.0.2:10240/gateway/json.php");
    }
    shell::HostConfig::centerHost = saved;
}

TEST(HostConfigTest, TheScriptsReadTheConstantsAndReplaceTheWritableOnes) {
    ShellWorld env;
    // The script below writes through to these statics, so both values are saved before it runs.
    const std::string savedHost = shell::HostConfig::centerHost;
    const std::string savedConfig = shell::AppConst::ConfigPath;
    bridge::LuaState lua;
    shell::RegisterAppConstLua(lua);
    shell::RegisterHostConfigLua(lua);
    EXPECT_EQ(lua.DoString<std::string>("return HostConfig.packageName"), "com.game.brakmor_lua");
    // Joining the three values checks them in one go; a missing constant would be nil and make the
    // concatenation raise an error.
    EXPECT_EQ(
        lua.DoString<std::string>(
            "return AppConst.AppName .. '|' .. AppConst.LuaTempDir .. '|' .. AppConst.AppPrefix"),
        "Brakmor|Lua/|Brakmor_");
    // Comparing with false, rather than using "not", also catches a missing constant, because nil
    // == false is false in Lua.
    EXPECT_TRUE(
        lua.DoString<bool>("return AppConst.DebugMode == false and AppConst.ExampleMode == false "
                           "and AppConst.UpdateMode == false "
                           "and AppConst.LuaByteMode == false and AppConst.LuaBundleMode == false "
                           "and AppConst.WebUrl == ''"));
    EXPECT_EQ(lua.DoString<std::string>("return AppConst.ConfigPath"), "/sea/lua/Configs");
    EXPECT_EQ(lua.DoString<std::string>("return AppConst.FrameworkRoot"),
              env.app->DataPath() + "/Brakmor");
    EXPECT_EQ(lua.DoString<std::string>("return AppConst.ExtName"), shell::AppConst::ExtName);

    lua.DoString(
        "HostConfig.centerHost = 'http://other:10240/gateway/json.php'; AppConst.ConfigPath = "
        "'/x'");
    // Reading the C++ statics shows that the assignment reached them and did not just shadow the
    // name in a script table.
    EXPECT_EQ(shell::HostConfig::centerHost, "http://other:10240/gateway/json.php");
    EXPECT_EQ(shell::AppConst::ConfigPath, "/x");
    // A failed EXPECT does not leave the test, so the values are restored in that case too.
    shell::HostConfig::centerHost = savedHost;
    shell::AppConst::ConfigPath = savedConfig;
}

}  // namespace
