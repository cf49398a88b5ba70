/*
 * Converts between PNG bytes and 8-bit RGBA pixels, and reads or writes single pixels as float
 * colours. Decoding goes from cheap checks to costly ones: signature, file size, the sides in the
 * header, the chunk layout, then the full decode, so a file that fails a check is refused before
 * its pixels are allocated. The pixels sit row by row in one buffer of width × height × 4 bytes;
 * GetPixel and SetPixel index it relying on that size, which Resize sets and SetPixels32
 * preserves.
 */
#include "engine/texture2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <stb_image.h>
#include <stb_image_write.h>

namespace engine {

namespace {
// Clamps, then rounds to the nearest byte: 0.5 becomes 127.5 and so 128, and 1.7 becomes 255. With
// truncation, a byte read through GetPixel and written back could come out one lower.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Deflate turns one byte into at most 1032, so image data this short cannot hold the pixels.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// What stb_image does not check before it allocates: every chunk must fit in the file (it grows
// its buffer to the length a chunk claims before reading it), and the image data must be able
// to inflate to the pixels the header claims (it allocates the whole image first). Empty when
// the layout is sound, else the fault.
std::string CheckPngLayout(base::ByteView png, int width, int height) {
    std::uint64_t imageData = 0;
    int channels = 0, depth = 0;
    // Wherever stb_image finds a chunk's length and type, the chunk (with its CRC) must fit.
    for (std::size_t pos = 8; png.size() - pos >= 8;) {
        const std::uint32_t len = Be32(png.data() + pos);
        const std::string type(reinterpret_cast<const char*>(png.data() + pos + 4), 4);
        // A chunk takes 12 bytes besides its body: length, type and CRC. The first test keeps the
        // subtraction in the second from wrapping below zero, and comparing len with what is left
        // avoids a sum that could overflow.
        if (png.size() - pos < 12 || len > png.size() - pos - 12)
            return "chunk '" + type + "' of " + std::to_string(len) + " bytes runs past the end";
        const std::uint8_t* body = png.data() + pos + 8;
        if (type == "IHDR" && len >= 13) {
            depth = body[8];
            // Samples per pixel, indexed by the PNG colour type; 0 marks the numbers that PNG
            // leaves undefined.
            static constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
            channels = body[9] < 7 ? kChannels[body[9]] : 0;
        } else if (type == "IDAT") {
            imageData += len;
        } else if (type == "IEND") {
            break;
        }
        pos += 12 + len;
    }
    // Rounds each row up to whole bytes: 10 pixels of one 1-bit channel take (10 + 7) / 8 = 2
    // bytes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * channels * depth + 7) / 8;
    // For 1000x1000 pixels of 8-bit RGBA, 4000000 bytes, at least 3875 bytes of image data are
    // needed. The filter byte of each row isn't counted, which makes the test slightly more
    // lenient.
    if (rowBytes * static_cast<std::uint64_t>(height) > imageData * kMaxInflateRatio + 1024)
        return std::to_string(imageData) + " bytes of image data cannot hold " +
               std::to_string(width) + "x" + std::to_string(height) + " pixels";
    return {};
}
}  // namespace

Texture2D::Texture2D(std::string name, int width, int height)
    : Asset(std::move(name), AssetType::Texture2D) {
    Resize(width, height);
}

void Texture2D::Resize(int width, int height) {
    // Sides of at least 1 mean there is a pixel for GetPixel to clamp to.
    width_ = std::clamp(width, 1, kMaxSide);
    height_ = std::clamp(height, 1, kMaxSide);
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
}

base::Result<std::unique_ptr<Texture2D>> Texture2D::DecodePng(std::string name, base::ByteView png,
                                                              const std::string& source) {
    using R = base::Result<std::unique_ptr<Texture2D>>;
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin()))
        return R::Fail(source + ": not a PNG image");
    // stb_image takes the length as an int, so the cast below must not overflow.
    if (png.size() > static_cast<std::size_t>(INT32_MAX))
        return R::Fail(source + ": image too large");
    int w = 0, h = 0, comp = 0;
    const int len = static_cast<int>(png.size());
    if (!stbi_info_from_memory(png.data(), len, &w, &h, &comp))
        return R::Fail(source + ": bad PNG image (" + stbi_failure_reason() + ")");
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return R::Fail(source + ": PNG image of " + std::to_string(w) + "x" + std::to_string(h) +
                       " pixels is out of range (at most " + std::to_string(kMaxSide) + "x" +
                       std::to_string(kMaxSide) + ")");
    if (std::string fault = CheckPngLayout(png, w, h); !fault.empty())
        return R::Fail(source + ": bad PNG image (" + fault + ")");
    // The final 4 asks for RGBA whatever the file holds, which is why the copy can count on four
    // bytes per pixel.
    stbi_uc* data = stbi_load_from_memory(png.data(), len, &w, &h, &comp, 4);
    if (!data) return R::Fail(source + ": bad PNG image (" + stbi_failure_reason() + ")");
    // The sides passed the range check, so the constructor doesn't clamp them and pixels_ has
    // exactly the size copied next.
    auto tex = std::make_unique<Texture2D>(std::move(name), w, h);
    std::copy(data, data + static_cast<std::size_t>(w) * h * 4, tex->pixels_.begin());
    stbi_image_free(data);
    return tex;
}

base::Bytes Texture2D::EncodePng() const {
    base::Bytes out;
    // The encoder takes a plain function pointer, so the lambda captures nothing and gets the
    // output through context. It appends, so the data may come in several pieces.
    auto sink = [](void* context, void* data, int size) {
        auto* bytes = static_cast<base::Bytes*>(context);
        auto* p = static_cast<const std::uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
    };
    stbi_write_png_to_func(sink, &out, width_, height_, 4, pixels_.data(), width_ * 4);
    return out;
}

Color Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::SetPixel(int x, int y, Color c) {
    // Writes outside are dropped, not clamped as in GetPixel; clamping would smear them along the
    // border pixels.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

bool Texture2D::SetPixels32(std::vector<std::uint8_t> rgba) {
    if (rgba.size() != pixels_.size()) return false;
    pixels_ = std::move(rgba);
    return true;
}

}  // namespace engine
