#pragma once
// A 2D texture held as 8-bit RGBA pixels, rows from the top. Bundles carry textures as PNG
// files, decoded with stb_image.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/asset.h"
#include "engine/color.h"

namespace engine {

enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2 };
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };

class Texture2D : public Asset {
  public:
    static constexpr AssetType kAssetType = AssetType::Texture2D;

    // Largest side of a texture: a file with a longer side is refused (before its pixels are
    // decoded, so a hostile header cannot ask for gigabytes), a texture made in code is clamped.
    static constexpr int kMaxSide = 8192;

    // A transparent black texture of the given size (sides clamped to 1..kMaxSide).
    Texture2D(std::string name, int width, int height);

    // Decodes PNG bytes; the error names `source` and the fault.
    static base::Result<std::unique_ptr<Texture2D>> DecodePng(std::string name, base::ByteView png,
                                                              const std::string& source);

    // The pixels as PNG bytes (the same pixels always give the same bytes).
    base::Bytes EncodePng() const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // width × height × 4 bytes, RGBA.
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // The same pixels for writing in place (the rasterizer, glyph atlases); the size stays.
    std::vector<std::uint8_t>& EditPixels() { return pixels_; }
    // (0,0) is the top-left pixel; coordinates outside are clamped.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    // Replaces all pixels; false when the size does not match width × height × 4.
    bool SetPixels32(std::vector<std::uint8_t> rgba);
    // Changes the size, clearing the pixels.
    void Resize(int width, int height);

    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    FilterMode filterMode = FilterMode::Bilinear;

  private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace engine
