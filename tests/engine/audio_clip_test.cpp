/*
 * Feeds hand-built WAV bytes to AudioClip::DecodeWav and checks either the float samples that come
 * out or the text of the error, then tries the bounds of GetData and SetData on a clip made
 * directly. Two tables drive the decoding tests: one pairs raw sample bytes with expected floats,
 * the other pairs a bad input with a piece of its fault text. The small byte builders are free
 * functions because the table rows call them outside any test body.
 */
#include "engine/audio_clip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "bundle_test_util.h"
#include "support/test_support.h"

namespace {

using namespace engine;
using bundletest::PutU16;
using bundletest::PutU32;
using bundletest::Wav;

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

// The test body expects two frames, so `samples` must hold 2 × channels × bits / 8 bytes: 4 for
// 16-bit mono, 16 for 32-bit stereo.
struct Encoding {
    const char* name;
    std::uint16_t format;
    std::uint16_t channels;
    std::uint16_t bits;
    base::Bytes samples;          // two frames
    std::vector<float> expected;  // interleaved
};

// Copies each float's bit pattern with memcpy, as reading it through a cast pointer would break
// the aliasing rules. PutU32 then writes it low byte first: 0.25f is 0x3E800000 and becomes 00 00
// 80 3E.
base::Bytes Float32(std::initializer_list<float> v) {
    base::Bytes b;
    for (float f : v) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        PutU32(b, u);
    }
    return b;
}

class WavEncodingTest : public ::testing::TestWithParam<Encoding> {};

TEST_P(WavEncodingTest, DecodesToFloatSamples) {
    const auto& e = GetParam();
    auto clip =
        AudioClip::DecodeWav("c", Wav(e.format, e.channels, 22050, e.bits, e.samples), "c.wav");
    // Stops the test on failure, since the lines below dereference the result.
    ASSERT_TRUE(clip) << clip.Error();
    EXPECT_EQ((*clip)->Channels(), e.channels);
    EXPECT_EQ((*clip)->Frequency(), 22050);
    EXPECT_EQ((*clip)->Samples(), 2);
    ASSERT_EQ((*clip)->Data().size(), e.expected.size());
    for (std::size_t i = 0; i < e.expected.size(); ++i)
        EXPECT_NEAR((*clip)->Data()[i], e.expected[i], 1e-4) << i;
}

// Integer samples are divided by half their range. Unsigned 8-bit has its zero at 128, so 255
// gives 127/128. Signed 16-bit bytes 00 40 are 16384, and 16384 / 32768 is 0.5. The float row's
// 2.0 comes out as 1.0 because decoding clamps to -1..1.
INSTANTIATE_TEST_SUITE_P(
    Encodings, WavEncodingTest,
    ::testing::Values(Encoding{"Pcm8Mono", 1, 1, 8, {0, 255}, {-1.0f, 127 / 128.0f}},
                      Encoding{"Pcm16Mono", 1, 1, 16, {0x00, 0x80, 0x00, 0x40}, {-1.0f, 0.5f}},
                      Encoding{"Pcm16Stereo",
                               1,
                               2,
                               16,
                               {0, 0x40, 0, 0xC0, 0xff, 0x7f, 0, 0},
                               {0.5f, -0.5f, 32767 / 32768.0f, 0}},
                      Encoding{"Pcm24Mono", 1, 1, 24, {0, 0, 0x40, 0, 0, 0xC0}, {0.5f, -0.5f}},
                      Encoding{"Float32Stereo",
                               3,
                               2,
                               32,
                               Float32({0.25f, -0.75f, 2.0f, 0.0f}),
                               {0.25f, -0.75f, 1.0f, 0.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadWav {
    const char* name;
    base::Bytes bytes;
    const char* fault;
};

// 100 mono frames take 200 sample bytes. Cutting 50 leaves 150, while the data chunk's header
// still claims 200.
base::Bytes Truncated() {
    auto b = bundletest::Wav16(100, 0.5f);
    b.erase(b.end() - 50, b.end());
    return b;
}

// The size 12 covers the 4-byte WAVE tag and the 8-byte header of an empty data chunk, so the
// lengths agree and the absent format chunk is what gets reported.
base::Bytes NoFormat() {
    base::Bytes b;
    bundletest::PutTag(b, "RIFF");
    PutU32(b, 12);
    bundletest::PutTag(b, "WAVE");
    bundletest::PutTag(b, "data");
    PutU32(b, 0);
    return b;
}

class BadWavTest : public ::testing::TestWithParam<BadWav> {};

TEST_P(BadWavTest, IsAFaultNamingTheSource) {
    auto clip = AudioClip::DecodeWav("c", GetParam().bytes, "sound.bundle!c.wav");
    ASSERT_FALSE(clip);
    EXPECT_NE(clip.Error().find("sound.bundle!c.wav: "), std::string::npos) << clip.Error();
    EXPECT_NE(clip.Error().find(GetParam().fault), std::string::npos) << clip.Error();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadWavTest,
    ::testing::Values(
        BadWav{"NotRiff", base::ToBytes("OggS...."), "not a WAV file"},
        BadWav{"Truncated", Truncated(), "truncated WAV chunk 'data'"},
        BadWav{"NoFormat", NoFormat(), "without a format chunk"},
        BadWav{"Adpcm", Wav(2, 1, 8000, 4, {1, 2}), "unsupported WAV encoding 2"},
        BadWav{"TwelveBit", Wav(1, 1, 8000, 12, {1, 2}), "sample size of 12 bits"},
        BadWav{"Float64", Wav(3, 1, 8000, 64, base::Bytes(8, 0)), "sample size of 64 bits"},
        BadWav{"Surround", Wav(1, 6, 8000, 16, base::Bytes(12, 0)), "channel count 6"},
        BadWav{"ZeroRate", Wav(1, 1, 0, 16, {0, 0}), "sample rate 0"},
        // NaN passes the clamp to -1..1 and would silence the whole mix.
        BadWav{"FloatNaN",
               Wav(3, 1, 8000, 32, Float32({0.5f, std::numeric_limits<float>::quiet_NaN()})),
               "WAV sample 1 is not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioClipTest, GetAndSetDataStayInsideTheClip) {
    // Four stereo frames at 100 Hz: 8 floats, lasting 4 / 100 = 0.04 s.
    AudioClip clip("x", 4, 2, 100);
    EXPECT_DOUBLE_EQ(clip.Length(), 0.04);
    EXPECT_TRUE(clip.SetData({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 2));  // only 2 frames fit
    // Filled with 9 so that a slot GetData left alone would show. Frames 0 and 1 were not set and
    // read as zeros, frames 2 and 3 hold the first four values, and 0.5 and 0.6 were dropped.
    std::vector<float> out(8, 9.0f);
    EXPECT_TRUE(clip.GetData(out, 0));
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_FALSE(clip.GetData(out, 5));
    EXPECT_FALSE(clip.SetData(out, -1));
}

}  // namespace
