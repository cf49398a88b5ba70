// The deployment settings of the networking managers, read from the package's
// config/shell.json when the managers are created.

#include <gtest/gtest.h>

#include "engine/app.h"
#include "net_env.h"
#include "support/test_support.h"

namespace {

struct AppOn {
    explicit AppOn(const std::string& shellJson) {
        testsupport::WriteFile(dir / "package" / "config" / "shell.json", shellJson);
        engine::AppOptions options;
        options.packagePath = dir / "package";
        options.home = dir / "home";
        options.logToFile = false;
        app = std::make_unique<engine::App>(options);
    }
    testsupport::TempDir dir{"brakmor-net-settings"};
    std::unique_ptr<engine::App> app;
};

TEST(NetSettingsTest, FrameAndAnswerCapsComeFromThePackageSettings) {
    AppOn on(R"({"maxFrameSize": 4096, "maxHttpResponseBytes": 1000})");
    nettest::NetEnv env;
    on.app->AttachTo(env.runtime);
    // The managers above were made before the App was attached; make them again under it.
    auto& facade = shell::AppFacade::Instance();
    facade.RemoveManager(shell::ManagerName::Network);
    facade.RemoveManager(shell::ManagerName::HTTP);
    env.Frames();
    auto* network = facade.AddManager<shell::NetworkManager>(shell::ManagerName::Network);
    auto* http = facade.AddManager<shell::HttpManager>(shell::ManagerName::HTTP);
    EXPECT_EQ(network->Channel()->MaxFrameSize(), 4096);
    EXPECT_EQ(http->Client().Settings().maxResponseBytes, 1000u);
}

TEST(NetSettingsTest, WithoutSettingsTheDefaultsHold) {
    nettest::NetEnv env;
    EXPECT_EQ(env.network->Channel()->MaxFrameSize(), 16 * 1024 * 1024);
    EXPECT_EQ(env.http->Client().Settings().maxResponseBytes,
              base::HttpClientSettings{}.maxResponseBytes);
}

}  // namespace
