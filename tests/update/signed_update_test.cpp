// Signed updates: a deployment that lists update keys in config/shell.json reads an update
// answer only with a signature of its bytes by one of them, and takes a package only when its
// size and MD5 are those of the signed list; without keys an answer is taken as before. The
// development server signs with --sign-key and breaks its signature or swaps a package on
// request.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/ed25519.h"
#include "engine/engine_test_util.h"
#include "engine/log.h"
#include "update/update_signature.h"
#include "update/update_test_env.h"

namespace {

using namespace updatetest;
using base::Ed25519PrivateKey;
using testsupport::PrintTo;

const std::string kUpdateJson = R"({"resversion":2,"MIN":100,"resources":[{"file":"full2.zip"}]})";
const std::string kPackage = Zip({{"res/a.txt", "A2"}, {"res/version.txt", "2"}});
// Another package of exactly the same size: what a swap on the way would bring.
const std::string kSwapped = Zip({{"res/a.txt", "B2"}, {"res/version.txt", "2"}});

std::string FirstText(const MessageStruct& m) {
    return m.param.empty() ? std::string() : m.param[0].AsString().value_or("");
}

// Which keys the deployment lists: the server's, another one, both, or none.
enum class Keys { Signer, Other, OtherThenSigner, None };

struct SignedCase {
    const char* name;
    Keys keys;
    // The server's switch for the case ("" for none).
    const char* fault;
    // The milestones of the check: it applies the package, refuses the answer, or refuses the
    // package.
    std::vector<Message> milestones;
};

class SignedUpdateTest : public ::testing::TestWithParam<SignedCase> {};

std::string KeysJson(Keys keys, const Ed25519PrivateKey& signer, const Ed25519PrivateKey& other) {
    const std::string s = "\"" + signer.PublicKey().ToBase64() + "\"";
    const std::string o = "\"" + other.PublicKey().ToBase64() + "\"";
    switch (keys) {
        case Keys::Signer:
            return R"({"updatePublicKeys": [)" + s + "]}";
        case Keys::Other:
            return R"({"updatePublicKeys": [)" + o + "]}";
        case Keys::OtherThenSigner:
            return R"({"updatePublicKeys": [)" + o + ", " + s + "]}";
        case Keys::None:
            break;
    }
    return "{}";
}

TEST_P(SignedUpdateTest, TakesOnlyWhatTheDeploymentsKeysSigned) {
    const SignedCase& c = GetParam();
    testsupport::TempDir keys("brakmor-keys");
    const Ed25519PrivateKey signer = Ed25519PrivateKey::Generate();
    const Ed25519PrivateKey other = Ed25519PrivateKey::Generate();
    testsupport::WriteFile(keys.Path() / "update-key.pem", signer.ToPem());

    UpdateEnv::Options o;
    o.shell.Config(KeysJson(c.keys, signer, other));
    o.updateJson = kUpdateJson;
    o.packages = {{"full2.zip", kPackage}, {"swapped.zip", kSwapped}};
    o.serverArgs = {"--sign-key", (keys.Path() / "update-key.pem").string()};
    UpdateEnv u(o);
    ASSERT_EQ(u.server->Service("update-public-key"), signer.PublicKey().ToBase64());
    if (*c.fault) u.Switch(c.fault);
    const auto before = Snapshot(u.DataDir());
    enginetest::LogCapture log;
    u.RunCheck();
    EXPECT_EQ(u.Milestones(), c.milestones);

    const std::string requests = nettest::HttpGet(u.server->Control() + "/requests");
    if (c.milestones.back() == Message::Finish) {
        EXPECT_EQ(testsupport::ReadFile(u.DataDir() / "res" / "a.txt"), "A2");
        EXPECT_EQ(testsupport::ReadFile(u.DataDir() / "res" / "version.txt"), "2");
        return;
    }
    // Nothing of a refused answer or package reaches the data directory.
    EXPECT_EQ(Snapshot(u.DataDir()), before);
    if (c.milestones.back() == Message::CheckVersionFailed) {
        const std::string text = FirstText(*u.Last());
        EXPECT_NE(text.find("update answer refused"), std::string::npos) << text;
        EXPECT_EQ(requests.find("/update/packages/"), std::string::npos)
            << "no package was asked for";
        EXPECT_EQ(shell::VersionInfo::onlinePatchVer, 0) << "the refused answer was not read";
    } else {
        // The job's lines come from its worker thread: hand them to the listeners now.
        engine::Log::DeliverPending();
        EXPECT_FALSE(log.Errors().empty());
        bool md5Error = false;
        // Worker lines carry their thread's name in front.
        for (const auto& line : log.Errors()) md5Error |= line.ends_with("download md5 error");
        EXPECT_TRUE(md5Error);
    }
}

const std::vector<Message> kApplied{Message::CheckVersion, Message::DownloadSucc, Message::Finish};
const std::vector<Message> kAnswerRefused{Message::CheckVersion, Message::CheckVersionFailed};
const std::vector<Message> kPackageRefused{Message::CheckVersion, Message::DownloadSucc,
                                           Message::ZipError};

INSTANTIATE_TEST_SUITE_P(
    Cases, SignedUpdateTest,
    ::testing::Values(
        SignedCase{"SignedAnswerIsApplied", Keys::Signer, "", kApplied},
        SignedCase{"TamperedAnswerIsRefused", Keys::Signer, "signature=tampered", kAnswerRefused},
        SignedCase{"MissingSignatureIsRefused", Keys::Signer, "signature=missing", kAnswerRefused},
        SignedCase{"SignatureOfOtherBytesIsRefused", Keys::Signer, "signature=bad", kAnswerRefused},
        SignedCase{"AnotherKeysSignatureIsRefused", Keys::Other, "", kAnswerRefused},
        SignedCase{"EitherKeyOfAChangeoverIsTaken", Keys::OtherThenSigner, "", kApplied},
        SignedCase{"PackageSwappedForOneOfTheSameSizeIsRefused", Keys::Signer,
                   "swap_package=swapped.zip", kPackageRefused},
        SignedCase{"WithoutKeysAnUnsignedAnswerIsTaken", Keys::None, "signature=missing", kApplied},
        SignedCase{"WithoutKeysABadSignatureIsIgnored", Keys::None, "signature=bad", kApplied}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateSignatureTest, ChecksTheHeaderAgainstTheBodyBytes) {
    const Ed25519PrivateKey key = Ed25519PrivateKey::Generate();
    base::Json config = base::Json::object();
    config["keys"] = {key.PublicKey().ToBase64()};
    const base::Ed25519KeySet keys = *base::Ed25519KeySet::FromConfig(config, "keys");
    const std::string body = R"({"host":"h","current":{"resversion":2},"resources":[]})";
    const std::string sig = base::Base64Encode(key.Sign(base::AsBytes(body)));
    EXPECT_TRUE(shell::UpdateSignature::Check(keys, body, sig));
    EXPECT_TRUE(shell::UpdateSignature::Check(keys, body, " " + sig + " "));
    for (const std::optional<std::string>& header :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("not base64!"),
          std::optional<std::string>(base::Base64Encode(base::Bytes(63, 1)))}) {
        EXPECT_FALSE(shell::UpdateSignature::Check(keys, body, header)) << header.value_or("none");
    }
    EXPECT_FALSE(shell::UpdateSignature::Check(keys, body + "\n", sig)) << "one byte more";
}

}  // namespace
