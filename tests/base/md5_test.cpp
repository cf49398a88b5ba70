/*
 * Checks the MD5 hasher against known digests, then checks that the other ways of feeding it give
 * the same results. One table of inputs and hex digests drives the one-shot test and also
 * supplies, by index, the data for the stream and file tests. The incremental tests fix the call
 * order: Update as often as needed, Final to close the hash, and Reset before new data.
 */
#include "base/md5.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"

namespace {

using base::Md5;

struct Vector {
    std::string input;
    const char* hex;
};

// Order matters here: the stream and file test takes entry 0 (empty) and entry 6 (a million bytes)
// by index, so add new vectors at the end.
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(1'000'000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
};

TEST(Md5, KnownVectorsInBothCases) {
    for (const auto& v : kVectors) {
        const auto d = Md5::Compute(v.input);
        EXPECT_EQ(Md5::HexLower(d), v.hex) << v.input.substr(0, 20);
        std::string upper = v.hex;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(Md5::HexUpper(d), upper);
    }
}

TEST(Md5, IncrementalEqualsOneShotForAnySplit) {
    std::string data;
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>(i * 7 + 3));
    const auto whole = Md5::Compute(data);
    // The sizes surround MD5's 64-byte block: 63 leaves a partial block to carry over, 64 fits
    // exactly, 65 spills one byte, and 20480 takes all 5000 bytes in one call.
    for (std::size_t block : {1u, 63u, 64u, 65u, 4096u, 20480u}) {
        Md5 m;
        for (std::size_t at = 0; at < data.size(); at += block) {
            // substr cuts the last piece short: with 4096 the pieces are 4096 and 904 bytes.
            m.Update(std::string_view(data).substr(at, block));
        }
        EXPECT_EQ(m.BytesFed(), data.size());
        EXPECT_EQ(m.Final(), whole) << "block " << block;
    }
}

TEST(Md5, FinishedHasherKeepsHashAndRejectsMoreData) {
    Md5 m;
    EXPECT_THROW(m.Hash(), std::logic_error);
    m.Update("abc");
    const auto first = m.Final();
    EXPECT_TRUE(m.IsFinished());
    EXPECT_EQ(m.Hash(), first);
    EXPECT_EQ(m.Final(), first);  // repeatable
    EXPECT_THROW(m.Update("more"), std::logic_error);
    m.Reset();
    EXPECT_FALSE(m.IsFinished());
    EXPECT_EQ(m.BytesFed(), 0u);
    m.Update("a");
    EXPECT_EQ(Md5::HexLower(m.Final()), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(Md5, MovedHasherContinues) {
    Md5 a;
    a.Update("message ");
    // Eight bytes are buffered at this point, less than a block, so the move must carry the
    // partial block along.
    Md5 b = std::move(a);
    b.Update("digest");
    EXPECT_EQ(Md5::HexLower(b.Final()), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Md5, StreamAndFile) {
    std::istringstream in(kVectors[6].input);
    auto s = Md5::ComputeStream(in);
    ASSERT_TRUE(s);
    EXPECT_EQ(Md5::HexLower(*s), kVectors[6].hex);

    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "f", kVectors[6].input);
    auto f = Md5::ComputeFile(dir / "f");
    ASSERT_TRUE(f) << f.Error();
    EXPECT_EQ(Md5::HexLower(*f), kVectors[6].hex);
    testsupport::WriteFile(dir / "empty", "");
    EXPECT_EQ(Md5::HexLower(*Md5::ComputeFile(dir / "empty")), kVectors[0].hex);

    auto missing = Md5::ComputeFile(dir / "missing");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.Error().find("missing"), std::string::npos);
    EXPECT_FALSE(Md5::ComputeFile(dir.Path()));  // a directory cannot be read
}

TEST(Hex, LeadingZerosAndCase) {
    const base::Bytes b = {0x00, 0x0a, 0xf0, 0xff, 0x5c};
    EXPECT_EQ(base::ToHexLower(b), "000af0ff5c");
    EXPECT_EQ(base::ToHexUpper(b), "000AF0FF5C");
    EXPECT_EQ(base::ToHex({}), "");
}

}  // namespace
