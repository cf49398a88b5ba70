#pragma once
// Shared by the bundle, asset and audio tests: small WAV and PNG builders, a bundle writer
// shortcut and a fixture that leaves the engine's bundle state clean after each case.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "engine/asset.h"
#include "engine/asset_bundle.h"
#include "engine/asset_load_queue.h"
#include "engine/audio_mixer.h"
#include "engine/bundle_writer.h"
#include "engine/texture2d.h"
#include "support/test_support.h"

namespace bundletest {

inline void PutU16(base::Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(base::Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void PutTag(base::Bytes& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

// A WAV file of the given format code (1 PCM, 3 float) and sample bytes.
inline base::Bytes Wav(std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
                       std::uint16_t bits, const base::Bytes& samples) {
    base::Bytes b;
    PutTag(b, "RIFF");
    PutU32(b, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + samples.size()));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    PutU32(b, 16);
    PutU16(b, format);
    PutU16(b, channels);
    PutU32(b, rate);
    PutU32(b, rate * channels * bits / 8);
    PutU16(b, static_cast<std::uint16_t>(channels * bits / 8));
    PutU16(b, bits);
    PutTag(b, "data");
    PutU32(b, static_cast<std::uint32_t>(samples.size()));
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

// A 16-bit mono PCM clip of `frames` frames, every sample at `level` (-1..1).
inline base::Bytes Wav16(int frames, float level, std::uint32_t rate = 48000,
                         std::uint16_t channels = 1) {
    base::Bytes s;
    const auto v = static_cast<std::int16_t>(std::lround(level * 32767));
    for (int i = 0; i < frames * channels; ++i) PutU16(s, static_cast<std::uint16_t>(v));
    return Wav(1, channels, rate, 16, s);
}

// A w × h PNG whose pixel (x, y) is (x, y, 7, 255).
inline base::Bytes Png(int w, int h) {
    engine::Texture2D t("tmp", w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.SetPixel(x, y, engine::Color(x / 255.0f, y / 255.0f, 7 / 255.0f, 1));
    return t.EncodePng();
}

inline void WriteBytes(const std::filesystem::path& p, const base::Bytes& b) {
    testsupport::WriteFile(p, base::AsText(b));
}

// Leaves no bundle, request or mixer state behind for the next case.
class BundleFixture : public ::testing::Test {
  protected:
    void TearDown() override {
        engine::AssetLoadQueue::CompleteAll();
        engine::AssetBundle::UnloadAllAssetBundles(true);
        engine::Asset::UnloadUnusedAssets();
        engine::AssetLoadQueue::Pump();
        engine::AssetLoadQueue::SetBlocking(false);
        engine::AudioMixer::Reset();
    }

    std::filesystem::path WriteBundle(const std::string& file, const engine::BundleWriter& writer) {
        auto path = dir_ / file;
        auto s = writer.Write(path);
        EXPECT_TRUE(s) << s.Error();
        return path;
    }

    testsupport::TempDir dir_{"brakmor-bundles"};
};

}  // namespace bundletest
