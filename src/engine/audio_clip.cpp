/*
 * Turns WAV bytes into interleaved float samples and copies ranges of samples in and out of a
 * clip. DecodeWav walks the chunks first, noting the format and where the samples lie, then checks
 * the format, and only then builds the clip and converts each sample through Sample(). Since those
 * checks follow the walk, the data chunk may come before the format chunk. A fault at any stage
 * returns an error instead of a clip.
 */
#include "engine/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Built byte by byte, so neither the host's byte order nor the alignment of `p` matters.
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float Sample(const std::uint8_t* p, std::uint16_t format, int bits) {
    if (format == kFormatFloat) {
        float f;
        std::uint32_t u = U32(p);
        std::memcpy(&f, &u, 4);
        // A NaN passes through clamp, because both of its comparisons are false; DecodeWav tests
        // for it afterwards.
        return std::clamp(f, -1.0f, 1.0f);
    }
    switch (bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives 0.9921875.
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<std::int16_t>(U16(p)) / 32768.0f;
        case 24: {
            std::int32_t v = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
            // Extends the sign of the 24-bit value: 0xFFFFFF is 16777215, and less 16777216 that
            // is -1.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        default:
            // Divided as a double, which holds every 32-bit integer exactly; rounding to float
            // comes last.
            return static_cast<float>(static_cast<std::int32_t>(U32(p)) / 2147483648.0);
    }
}

}  // namespace

// data_ is sized from the clamped members, which works only because they are declared before it. A
// negative length gives an empty clip.
AudioClip::AudioClip(std::string name, int lengthSamples, int channels, int frequency)
    : Asset(std::move(name), AssetType::AudioClip),
      samples_(std::max(0, lengthSamples)),
      channels_(std::clamp(channels, 1, 2)),
      frequency_(std::clamp(frequency, 1, kMaxFrequency)),
      data_(static_cast<std::size_t>(samples_) * channels_, 0.0f) {}

base::Result<std::unique_ptr<AudioClip>> AudioClip::DecodeWav(std::string name, base::ByteView wav,
                                                              const std::string& source) {
    using R = base::Result<std::unique_ptr<AudioClip>>;
    const std::uint8_t* d = wav.data();
    const std::size_t n = wav.size();
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return R::Fail(source + ": not a WAV file");

    bool haveFmt = false;
    std::uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    std::uint32_t rate = 0;
    const std::uint8_t* samples = nullptr;
    std::size_t sampleBytes = 0;
    std::size_t pos = 12;
    // A chunk header takes 8 bytes; fewer than that left at the end are ignored.
    while (pos + 8 <= n) {
        const std::uint8_t* chunk = d + pos;
        const std::uint32_t size = U32(chunk + 4);
        const std::size_t body = pos + 8;
        const bool isData = std::memcmp(chunk, "data", 4) == 0;
        // Compared by subtraction because body + size could overflow a 32-bit size_t; the loop
        // condition keeps body within n.
        if (size > n - body) {
            // A data chunk cut short is a truncated file; so is any other chunk.
            return R::Fail(source + ": truncated WAV chunk '" +
                           std::string(reinterpret_cast<const char*>(chunk), 4) + "'");
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return R::Fail(source + ": WAV format chunk too short");
            format = U16(d + body);
            channels = U16(d + body + 2);
            rate = U32(d + body + 4);
            blockAlign = U16(d + body + 12);
            bits = U16(d + body + 14);
            if (format == kFormatExtensible) {
                if (size < 40) return R::Fail(source + ": WAV extensible format chunk too short");
                // The sub-format GUID starts with the plain format code.
                format = U16(d + body + 24);
            }
            haveFmt = true;
        } else if (isData) {
            samples = d + body;
            sampleBytes = size;
        }
        // An odd chunk is followed by a pad byte that its size leaves out: a 5-byte body at 20
        // puts the next chunk at 26.
        pos = body + size + (size & 1);
    }
    if (!haveFmt) return R::Fail(source + ": WAV file without a format chunk");
    if (!samples) return R::Fail(source + ": WAV file without a data chunk");
    if (format != kFormatPcm && format != kFormatFloat)
        return R::Fail(source + ": unsupported WAV encoding " + std::to_string(format) +
                       " (PCM and 32-bit float only)");
    const bool bitsOk =
        format == kFormatFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!bitsOk)
        return R::Fail(source + ": unsupported WAV sample size of " + std::to_string(bits) +
                       " bits");
    if (channels != 1 && channels != 2)
        return R::Fail(source + ": unsupported WAV channel count " + std::to_string(channels) +
                       " (mono and stereo only)");
    if (rate == 0 || rate > static_cast<std::uint32_t>(kMaxFrequency))
        return R::Fail(source + ": WAV sample rate " + std::to_string(rate) + " is out of range");
    const int bytesPerSample = bits / 8;
    // 16-bit stereo must give 4 here. The match also proves blockAlign is not zero before the
    // division below.
    if (blockAlign != bytesPerSample * channels)
        return R::Fail(source + ": WAV block size does not match the sample format");

    // A partial last frame is dropped: 10 bytes at 4 per frame give 2 frames.
    const std::size_t frames = sampleBytes / blockAlign;
    if (frames > static_cast<std::size_t>(INT32_MAX))
        return R::Fail(source + ": WAV file too long");
    // The checks above keep these values inside the constructor's clamps, so data_ holds exactly
    // the `count` floats written below.
    auto clip = std::make_unique<AudioClip>(std::move(name), static_cast<int>(frames), channels,
                                            static_cast<int>(rate));
    float* out = clip->data_.data();
    const std::size_t count = frames * channels;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = Sample(samples + i * bytesPerSample, format, bits);
        // A NaN would survive every clamp and silence whatever the mixer adds it to.
        if (std::isnan(out[i]))
            return R::Fail(source + ": WAV sample " + std::to_string(i) + " is not a number");
    }
    return clip;
}

bool AudioClip::GetData(std::vector<float>& out, int offsetSamples) const {
    // An offset equal to the length is allowed and copies nothing; the check keeps the subtraction
    // below from wrapping.
    if (offsetSamples < 0 || offsetSamples > samples_) return false;
    const std::size_t start = static_cast<std::size_t>(offsetSamples) * channels_;
    // `out` is never resized, so the caller sizes it first. With 10 floats, from frame 3 of a
    // 5-frame stereo clip, start is 6 and 4 floats are copied; the other 6 keep their values.
    const std::size_t count = std::min(out.size(), data_.size() - start);
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(start), count, out.begin());
    return true;
}

bool AudioClip::SetData(const std::vector<float>& in, int offsetSamples) {
    if (offsetSamples < 0 || offsetSamples > samples_) return false;
    const std::size_t start = static_cast<std::size_t>(offsetSamples) * channels_;
    // The clip never grows: input that would run past its end is dropped, and the call still
    // returns true.
    const std::size_t count = std::min(in.size(), data_.size() - start);
    std::copy_n(in.begin(), count, data_.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}

}  // namespace engine
