// Ed25519 keys and signatures: every text form of a public key reads as the same key, other
// texts are refused without being echoed, a signature verifies only for its own bytes and key,
// and a settings list of keys accepts a signature of any of them.

#include "base/ed25519.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/base64.h"
#include "support/test_support.h"

namespace {

using base::Ed25519KeySet;
using base::Ed25519PrivateKey;
using base::Ed25519PublicKey;
using testsupport::PrintTo;

const base::Bytes kMessage = base::ToBytes(R"({"current":{"resversion":2},"resources":[]})");

// The body of a PEM block on one line: the Base64 of its DER form.
std::string PemBody(const std::string& pem) {
    std::string body;
    std::size_t at = pem.find('\n');
    while (at != std::string::npos) {
        const std::size_t next = pem.find('\n', at + 1);
        const std::string line =
            pem.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        if (line.rfind("-----", 0) == 0) break;
        body += line;
        at = next;
    }
    return body;
}

struct KeyForm {
    const char* name;
    std::function<std::string(const Ed25519PrivateKey&)> text;
};

class Ed25519PublicKeyFormTest : public ::testing::TestWithParam<KeyForm> {};

TEST_P(Ed25519PublicKeyFormTest, ReadsAsTheSigningKey) {
    const Ed25519PrivateKey key = Ed25519PrivateKey::Generate();
    auto parsed = Ed25519PublicKey::Parse(GetParam().text(key));
    ASSERT_TRUE(parsed) << parsed.Error();
    EXPECT_TRUE(parsed->Verify(kMessage, key.Sign(kMessage)));
    EXPECT_EQ(parsed->ToBase64(), key.PublicKey().ToBase64());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Ed25519PublicKeyFormTest,
    ::testing::Values(
        KeyForm{"Pem", [](const Ed25519PrivateKey& k) { return k.PublicKey().ToPem(); }},
        KeyForm{"DerBase64",
                [](const Ed25519PrivateKey& k) { return PemBody(k.PublicKey().ToPem()); }},
        KeyForm{"RawBase64", [](const Ed25519PrivateKey& k) { return k.PublicKey().ToBase64(); }},
        KeyForm{
            "WithSpaceAround",
            [](const Ed25519PrivateKey& k) { return "\n  " + k.PublicKey().ToBase64() + " \n"; }}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadKey {
    const char* name;
    std::function<std::string()> text;
};

class Ed25519PublicKeyRefusalTest : public ::testing::TestWithParam<BadKey> {};

TEST_P(Ed25519PublicKeyRefusalTest, IsRefusedWithoutEchoingIt) {
    const std::string text = GetParam().text();
    auto parsed = Ed25519PublicKey::Parse(text);
    ASSERT_FALSE(parsed);
    EXPECT_FALSE(parsed.Error().empty());
    if (text.size() > 8) {
        EXPECT_EQ(parsed.Error().find(text.substr(0, 8)), std::string::npos) << parsed.Error();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Ed25519PublicKeyRefusalTest,
    ::testing::Values(
        BadKey{"Empty", [] { return std::string("  "); }},
        BadKey{"NotBase64", [] { return std::string("this is no key at all"); }},
        BadKey{"ThirtyOneBytes", [] { return base::Base64Encode(base::Bytes(31, 7)); }},
        BadKey{"DerCutShort",
               [] {
                   auto der = *base::Base64Decode(
                       PemBody(Ed25519PrivateKey::Generate().PublicKey().ToPem()));
                   der.pop_back();
                   return base::Base64Encode(der);
               }},
        BadKey{"PrivateKeyPem", [] { return Ed25519PrivateKey::Generate().ToPem(); }},
        BadKey{"PemWithBrokenBody",
               [] {
                   return std::string(
                       "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ed25519Test, ASignatureVerifiesOnlyForItsOwnBytesAndKey) {
    const Ed25519PrivateKey key = Ed25519PrivateKey::Generate();
    const Ed25519PublicKey pub = key.PublicKey();
    const base::Bytes sig = key.Sign(kMessage);
    ASSERT_EQ(sig.size(), Ed25519PublicKey::kSignatureSize);
    EXPECT_TRUE(pub.Verify(kMessage, sig));

    base::Bytes changed = kMessage;
    changed[10] ^= 1;
    EXPECT_FALSE(pub.Verify(changed, sig)) << "one bit of the message";
    base::Bytes longer = kMessage;
    longer.push_back(' ');
    EXPECT_FALSE(pub.Verify(longer, sig)) << "a byte more";
    base::Bytes flipped = sig;
    flipped[0] ^= 0x80;
    EXPECT_FALSE(pub.Verify(kMessage, flipped));
    EXPECT_FALSE(pub.Verify(kMessage, base::ByteView(sig).first(63)));
    EXPECT_FALSE(Ed25519PrivateKey::Generate().PublicKey().Verify(kMessage, sig)) << "another key";
}

TEST(Ed25519Test, APrivateKeyReadsBackFromItsPemAndOnlyFromAPrivateKey) {
    const Ed25519PrivateKey key = Ed25519PrivateKey::Generate();
    auto again = Ed25519PrivateKey::Parse(key.ToPem());
    ASSERT_TRUE(again) << again.Error();
    EXPECT_EQ(again->Sign(kMessage), key.Sign(kMessage)) << "Ed25519 signs deterministically";
    EXPECT_FALSE(Ed25519PrivateKey::Parse(key.PublicKey().ToPem()));
    EXPECT_FALSE(
        Ed25519PrivateKey::Parse("-----BEGIN PRIVATE KEY-----\n-----END PRIVATE KEY-----"));

    testsupport::TempDir dir;
    auto missing = Ed25519PrivateKey::ReadFile(dir.Path() / "none.pem");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.Error().find("none.pem"), std::string::npos) << missing.Error();
}

TEST(Ed25519KeySetTest, AcceptsASignatureOfAnyListedKeyAndRefusesBadLists) {
    const Ed25519PrivateKey oldKey = Ed25519PrivateKey::Generate();
    const Ed25519PrivateKey newKey = Ed25519PrivateKey::Generate();
    base::Json config = base::Json::object();
    auto none = Ed25519KeySet::FromConfig(config, "keys");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->Empty()) << "no member, no keys";

    config["keys"] = {oldKey.PublicKey().ToBase64(), newKey.PublicKey().ToPem()};
    auto both = Ed25519KeySet::FromConfig(config, "keys");
    ASSERT_TRUE(both) << both.Error();
    EXPECT_EQ(both->Size(), 2u);
    EXPECT_TRUE(both->Verify(kMessage, oldKey.Sign(kMessage)));
    EXPECT_TRUE(both->Verify(kMessage, newKey.Sign(kMessage)));
    EXPECT_FALSE(both->Verify(kMessage, Ed25519PrivateKey::Generate().Sign(kMessage)));

    for (const char* bad : {R"([])", R"("one key, not a list")", R"([5])", R"(["ok?", 1])"}) {
        config["keys"] = base::ParseJson(bad).value;
        auto refused = Ed25519KeySet::FromConfig(config, "keys");
        ASSERT_FALSE(refused) << bad;
        EXPECT_NE(refused.Error().find("\"keys\""), std::string::npos) << refused.Error();
    }
    config["keys"] = {newKey.PublicKey().ToBase64(), "not a key"};
    auto second = Ed25519KeySet::FromConfig(config, "keys");
    ASSERT_FALSE(second);
    EXPECT_NE(second.Error().find("entry 2"), std::string::npos) << second.Error();
}

}  // namespace
