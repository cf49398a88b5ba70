// brakmor-pack answer and sign: the update answer lists the packages with the sizes and MD5s of
// their files, and the signatures written beside a file verify with the key's public half;
// a key file that is not a private key fails with a line naming it.

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/ed25519.h"
#include "base/md5.h"
#include "pack_test_tree.h"
#include "update/update_answer.h"

namespace {

using namespace packtest;
using base::Ed25519PrivateKey;
using testsupport::ReadFile;
using testsupport::TempDir;

bool SignatureVerifies(const Ed25519PrivateKey& key, const fs::path& file) {
    auto sig = base::Base64Decode(ReadFile(fs::path(file.string() + ".sig")));
    return sig && key.PublicKey().Verify(base::AsBytes(ReadFile(file)), *sig);
}

// Reads the written answer back with the shell's own UpdateAnswer parser, so the tool and the
// program that consumes its output are checked against each other.
TEST(PackAnswerTest, ListsThePackagesInOrderAndSignsTheAnswer) {
    TempDir dir("brakmor-answer");
    const Ed25519PrivateKey key = Ed25519PrivateKey::Generate();
    const fs::path keyFile = dir.Path() / "update-key.pem";
    testsupport::WriteFile(keyFile, key.ToPem());
    testsupport::WriteFile(dir.Path() / "1to2.zip", std::string(300, 'a'));
    testsupport::WriteFile(dir.Path() / "2to3.zip", "second");
    // The test does not create the "out" folder, so the command has to do it.
    const fs::path answer = dir.Path() / "out" / "answer.json";
    auto r = Pack({"answer", answer.string(), (dir.Path() / "1to2.zip").string(),
                   (dir.Path() / "2to3.zip").string(), "--host", "https://cdn.example/p/",
                   "--resversion", "3", "--sign", keyFile.string()});
    ASSERT_TRUE(r.Exited(0)) << r.err;
    // The public half of the signing key is printed on stdout in base64.
    EXPECT_NE(r.out.find(key.PublicKey().ToBase64()), std::string::npos) << r.out;

    std::string error;
    auto parsed = shell::UpdateAnswer::Parse(ReadFile(answer), &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->host, "https://cdn.example/p/");
    EXPECT_EQ(parsed->resversion, 3);
    ASSERT_EQ(parsed->resources.size(), 2u);
    // The packages were given as full paths, but the answer holds bare file names, in the order of
    // the command line.
    EXPECT_EQ(parsed->resources[0].file, "1to2.zip");
    EXPECT_EQ(parsed->resources[0].size, 300);
    EXPECT_EQ(parsed->resources[0].md5,
              base::Md5::HexLower(*base::Md5::ComputeFile(dir.Path() / "1to2.zip")));
    EXPECT_EQ(parsed->resources[1].file, "2to3.zip");
    EXPECT_TRUE(SignatureVerifies(key, answer));

    // A changed answer needs a new signature: `sign` makes it.
    testsupport::WriteFile(answer, ReadFile(answer) + " ");
    // The added space leaves the JSON's meaning as it was, yet the old signature no longer fits:
    // it covers the bytes, not the parsed content.
    EXPECT_FALSE(SignatureVerifies(key, answer));
    ASSERT_TRUE(Pack({"sign", answer.string(), "--sign", keyFile.string()}).Exited(0));
    // The new signature has replaced the old one in the same .sig file.
    EXPECT_TRUE(SignatureVerifies(key, answer));
}

TEST(PackAnswerTest, AKeyFileThatIsNoPrivateKeyOrAMissingPackageFails) {
    TempDir dir("brakmor-answer");
    const fs::path pub = dir.Path() / "public.pem";
    // A well-formed PEM file holding only the public half, so the refusal is about the kind of key
    // and not about unreadable text.
    testsupport::WriteFile(pub, Ed25519PrivateKey::Generate().PublicKey().ToPem());
    testsupport::WriteFile(dir.Path() / "answer.json", "{}");
    auto r = Pack({"sign", (dir.Path() / "answer.json").string(), "--sign", pub.string()});
    EXPECT_TRUE(r.Exited(1));
    EXPECT_NE(r.err.find("public.pem"), std::string::npos) << r.err;
    // A failed signing leaves no .sig behind that could be taken for a result.
    EXPECT_FALSE(fs::exists(dir.Path() / "answer.json.sig"));

    r = Pack({"answer", (dir.Path() / "a.json").string(), (dir.Path() / "none.zip").string(),
              "--host", "h", "--resversion", "2"});
    EXPECT_TRUE(r.Exited(1));
    EXPECT_NE(r.err.find("none.zip"), std::string::npos) << r.err;
    // The missing package is noticed before an answer is left on disk, so no list with a gap in it
    // remains.
    EXPECT_FALSE(fs::exists(dir.Path() / "a.json"));
}

}  // namespace
