// The deployment settings of the networking managers, read from the package's
// config/shell.json when the managers are created.

#include <gtest/gtest.h>

#include "net_env.h"

namespace {

TEST(NetSettingsTest, FrameAndAnswerCapsComeFromThePackageSettings) {
    nettest::NetEnv env(nettest::NetEnv::Options().Config(
        R"({"maxFrameSize": 4096, "maxHttpResponseBytes": 1000})"));
    EXPECT_EQ(env.network->Channel()->MaxFrameSize(), 4096);
    EXPECT_EQ(env.http->Client().Settings().maxResponseBytes, 1000u);
}

TEST(NetSettingsTest, WithoutSettingsTheDefaultsHold) {
    nettest::NetEnv env;
    EXPECT_EQ(env.network->Channel()->MaxFrameSize(), 16 * 1024 * 1024);
    EXPECT_EQ(env.http->Client().Settings().maxResponseBytes,
              base::HttpClientSettings{}.maxResponseBytes);
}

}  // namespace
