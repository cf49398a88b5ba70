/*
 * Checks that the digest of bytes, of a stream and of a finished hasher come out as the same
 * upper-case hex text, using known MD5 values. It also covers how the stream is read and what
 * happens to a hasher that is not finished.
 */
#include "core/md5_helper.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "base/bytes.h"

namespace shell {
namespace {

struct Known {
    std::string text;
    std::string upper;
};

const Known kKnown[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
};

TEST(MD5HelperTest, BytesStreamAndFinishedHasherGiveTheSameUpperCaseDigest) {
    for (const auto& k : kKnown) {
        EXPECT_EQ(MD5Helper::ComputeMD5(base::AsBytes(k.text)), k.upper) << '"' << k.text << '"';
        std::istringstream stream(k.text);
        EXPECT_EQ(MD5Helper::ComputeMD5(stream), k.upper) << '"' << k.text << '"';
        base::Md5 hasher;
        hasher.Update(k.text);
        // Without this call ComputeMD5 would throw, as the unfinished case below shows.
        hasher.Final();
        EXPECT_EQ(MD5Helper::ComputeMD5(hasher), k.upper) << '"' << k.text << '"';
    }
}

TEST(MD5HelperTest, StreamIsReadToItsEndFromWhereItStands) {
    std::istringstream stream("xxabc");
    // Skips "xx", so the digest is that of "abc" only if reading does not rewind.
    stream.seekg(2);
    EXPECT_EQ(MD5Helper::ComputeMD5(stream), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(MD5HelperTest, UnfinishedHasherIsAProgrammingError) {
    base::Md5 hasher;
    hasher.Update(std::string_view("abc"));
    EXPECT_THROW(MD5Helper::ComputeMD5(hasher), std::logic_error);
}

TEST(MD5HelperTest, ByteToStrKeepsLeadingZerosInUpperCase) {
    // 00 and 0A would lose a digit without padding to two places.
    const base::Bytes bytes = {0x00, 0x0A, 0xAB, 0xFF};
    EXPECT_EQ(MD5Helper::MD5ByteToStr(bytes), "000AABFF");
    EXPECT_EQ(MD5Helper::MD5ByteToStr(base::Bytes{}), "");
}

}  // namespace
}  // namespace shell
