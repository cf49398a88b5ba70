#include "engine/texture2d.h"

#include <algorithm>
#include <cmath>

#include <stb_image.h>
#include <stb_image_write.h>

namespace engine {

namespace {
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

Texture2D::Texture2D(std::string name, int width, int height)
    : Asset(std::move(name), AssetType::Texture2D) {
    Resize(width, height);
}

void Texture2D::Resize(int width, int height) {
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
    if (png.size() > static_cast<std::size_t>(INT32_MAX))
        return R::Fail(source + ": image too large");
    int w = 0, h = 0, comp = 0;
    const int len = static_cast<int>(png.size());
    if (!stbi_info_from_memory(png.data(), len, &w, &h, &comp))
        return R::Fail(source + ": bad PNG image (" + stbi_failure_reason() + ")");
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return R::Fail(source + ": PNG image of " + std::to_string(w) + "x" + std::to_string(h) +
                       " pixels is out of range (sides up to " + std::to_string(kMaxSide) + ")");
    stbi_uc* data = stbi_load_from_memory(png.data(), len, &w, &h, &comp, 4);
    if (!data) return R::Fail(source + ": bad PNG image (" + stbi_failure_reason() + ")");
    auto tex = std::make_unique<Texture2D>(std::move(name), w, h);
    std::copy(data, data + static_cast<std::size_t>(w) * h * 4, tex->pixels_.begin());
    stbi_image_free(data);
    return tex;
}

base::Bytes Texture2D::EncodePng() const {
    base::Bytes out;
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
