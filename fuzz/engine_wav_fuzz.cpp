// Audio bytes as a bundle's "audio" entry brings them: through the asset decoder into
// AudioClip::DecodeWav. A refusal names the entry; an accepted clip has one or two channels, a
// frequency the engine plays, exactly frames × channels samples, no more samples than the file
// has bytes for, and every sample a number from -1 to 1 (the mixer adds them up, so one NaN
// would silence everything it is mixed with).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/asset_decoder.h"
#include "engine/audio_clip.h"
#include "fuzz_support.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();
    engine::BundleAssetInfo info;
    info.name = "click";
    info.kind = "audio";
    info.type = engine::AssetType::AudioClip;
    info.entry = "assets/click.wav";
    const std::string source = "fuzz.bundle!assets/click.wav";
    auto decoded = engine::AssetDecoder::Decode(info, base::Bytes(data, data + size), source);
    if (!decoded) {
        Check(decoded.Error().rfind(source + ": ", 0) == 0, "refusal without the entry's name");
        return 0;
    }
    auto* clip = dynamic_cast<engine::AudioClip*>(decoded->asset.get());
    Check(clip != nullptr, "an audio entry decoded to something else");
    Check(clip->Channels() == 1 || clip->Channels() == 2, "channel count");
    Check(clip->Frequency() >= 1 && clip->Frequency() <= engine::AudioClip::kMaxFrequency,
          "frequency");
    Check(clip->Samples() >= 0, "negative length");
    const auto& samples = clip->Data();
    Check(samples.size() == static_cast<std::size_t>(clip->Samples()) * clip->Channels(),
          "sample count does not match frames x channels");
    Check(samples.size() <= size, "more samples than the file has bytes");
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float s = samples[i];
        Check(std::isfinite(s) && s >= -1.0f && s <= 1.0f,
              "sample " + std::to_string(i) + " is " + std::to_string(s));
    }
    return 0;
}
