// Masking of secret-carrying members in logged texts.

#include "net/http/secret_mask.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace {

using shell::SecretMask;

// Case and underscores do not matter, so "SESSION_ID" and "sessionId" count as the same name. A
// secret word may also end a longer name, as in "accessToken" or "client_secret".
TEST(SecretMaskTest, SecretNamesAreRecognisedWithoutCaseOrSeparators) {
    for (const char* name : {"sessionid", "sessionId", "SESSION_ID", "token", "accessToken",
                             "refresh_token", "password", "loginPassword", "pwd", "sign",
                             "Signature", "secret", "client_secret", "auth"}) {
        EXPECT_TRUE(SecretMask::IsSecretKey(name)) << name;
    }
    // What the stores and sign-in providers answer with.
    for (const char* name : {"purchaseToken", "identityToken", "authorizationCode", "receipt",
                             "receiptData", "inAppDataSignature"}) {
        EXPECT_TRUE(SecretMask::IsSecretKey(name)) << name;
    }
    // These limit the match. "tokens_left" and "signal" merely begin with a secret word, and
    // "design" ends in "sign" without being a secret, so a plain substring or suffix test would
    // mask too much.
    for (const char* name :
         {"userid", "signal", "design", "tokens_left", "version", "method", "", "class"}) {
        EXPECT_FALSE(SecretMask::IsSecretKey(name)) << name;
    }
}

TEST(SecretMaskTest, SecretValuesAreMaskedAndTheRestKeepsItsExactForm) {
    // Only the value is replaced, so spacing and line breaks around it survive. The number 998877
    // becomes the quoted string "***", an escaped quote does not end a value, and an object under
    // a secret name is replaced whole. An unterminated string is masked up to the end of the text
    // and gets a closing quote.
    struct Case {
        std::string in, out;
    } cases[] = {
        {R"({"userid":"42","sessionid":"abc123"})", R"({"userid":"42","sessionid":"***"})"},
        {R"({"args":{"token": 998877, "a":1}})", R"({"args":{"token": "***", "a":1}})"},
        {"{\n  \"password\" :\n    \"p\\\"w\",\n  \"x\": 2\n}",
         "{\n  \"password\" :\n    \"***\",\n  \"x\": 2\n}"},
        {R"({"sign":{"alg":"md5","v":"ff"},"n":[1,{"sessionid":"s"}]})",
         R"({"sign":"***","n":[1,{"sessionid":"***"}]})"},
        {R"({"note":"the word token in a value is not a key"})",
         R"({"note":"the word token in a value is not a key"})"},
        {R"({"sessionid":"","token":"t"})",
         R"({"sessionid":"","token":"***"})"},  // nothing to hide
        {"not json at all", "not json at all"},
        {R"({"token":)", R"({"token":)"},  // cut off: nothing to mask, no crash
        {R"({"token":"unterminated)", R"({"token":"***")"},
    };
    for (const auto& c : cases) EXPECT_EQ(SecretMask::MaskJsonText(c.in), c.out) << c.in;
}

TEST(SecretMaskTest, MaskedJsonStaysValidJson) {
    // The secrets sit at two depths, and the password is a number inside an object inside a list.
    const std::string in =
        R"({"tUri":"Command.sendCommand","args":{"userid":"7","sessionid":"s3cr3t","commands":[{"args":{"password":12}}]}})";
    const std::string out = SecretMask::MaskText(in);
    EXPECT_EQ(out.find("s3cr3t"), std::string::npos);
    auto parsed = base::ParseJson(out);
    // Parsing must succeed before the members are read, so a failure stops the test here.
    ASSERT_TRUE(parsed) << out;
    EXPECT_EQ(parsed.value["args"]["userid"], "7");
    EXPECT_EQ(parsed.value["args"]["commands"][0]["args"]["password"], "***");
}

TEST(SecretMaskTest, QueryParametersAreMasked) {
    // A masked value ends at the next separator or at the fragment, so "&x=2#frag" is kept.
    EXPECT_EQ(SecretMask::MaskQuery("http://h/p?user=1&token=abc&x=2#frag"),
              "http://h/p?user=1&token=***&x=2#frag");
    // Parameters are found without a leading question mark, and a semicolon separates them as
    // well.
    EXPECT_EQ(SecretMask::MaskQuery("sessionid=zz;sign=qq"), "sessionid=***;sign=***");
    EXPECT_EQ(SecretMask::MaskQuery("http://h/gateway/json.php"), "http://h/gateway/json.php");
}

}  // namespace
