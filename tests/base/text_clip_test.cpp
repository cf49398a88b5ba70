// Server text bounded for logs, dialogs and stderr: short text untouched, long text cut with
// its full length named, and never in the middle of a UTF-8 character.

#include "base/text_clip.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ClipText, ShortTextIsUntouchedAndLongTextSaysHowLongItWas) {
    EXPECT_EQ(base::ClipText("", 4), "");
    EXPECT_EQ(base::ClipText("abcd", 4), "abcd");
    EXPECT_EQ(base::ClipText("abcdef", 4), "abcd...[cut, 6 bytes in all]");
    const std::string huge(60u << 20, 'x');
    const std::string clipped = base::ClipText(huge);
    EXPECT_EQ(clipped, std::string(base::kClipBytes, 'x') + "...[cut, 62914560 bytes in all]");
}

TEST(ClipText, ACutNeverSplitsAUtf8Character) {
    // "é" is two bytes, "€" three: a cut inside either keeps the bytes before it.
    EXPECT_EQ(base::ClipText("ab\xC3\xA9z", 3), "ab...[cut, 5 bytes in all]");
    EXPECT_EQ(base::ClipText("a\xE2\x82\xAC"
                             "b",
                             3),
              "a...[cut, 5 bytes in all]");
    EXPECT_EQ(base::ClipText("a\xE2\x82\xAC"
                             "b",
                             4),
              "a\xE2\x82\xAC...[cut, 5 bytes in all]");
}

}  // namespace
