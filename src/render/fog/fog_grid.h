#pragma once
// The fog of war's grid: 128 × 128 opacity cells, cell (x, y) at index x + 128 y (rows along x,
// from the fog texture's bottom row up), each held as an alpha from 0 to 1, beside the bytes
// last handed in by SetFogData. The brush that thins it is stamped cell by cell (BrushStamp),
// so a pass can spread over frames. Plain data and numbers: no engine objects.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/vector2.h"

namespace engine {
class Texture2D;
}

namespace shell {

// The brush: how strongly each pixel clears fog (its alpha; 1 clears completely), pixel
// (column j, row i counted from the bottom) at j + width × i.
struct FogBrush {
    int width = 0;
    int height = 0;
    std::vector<float> alpha;

    // The brush of a texture's pixels; an empty brush without one.
    static FogBrush FromTexture(const engine::Texture2D* texture);
    bool Empty() const { return width <= 0 || height <= 0; }
};

class FogGrid {
  public:
    static constexpr int kSide = 128;
    static constexpr int kCells = kSide * kSide;
    // Every cell's opacity before any fog data arrives, as a byte.
    static constexpr int kInitialOpacity = 250;

    FogGrid();

    // Every cell back to the initial opacity (the bytes last given stay).
    void Reset();
    // The bytes of Base64 fog data: exactly one per cell, or the reason it is not fog data.
    static base::Result<std::vector<std::uint8_t>> Decode(std::string_view base64);
    // Replaces every cell (and the bytes last given) with the decoded data. Text that is not
    // Base64 or does not hold exactly one byte per cell changes nothing and says why.
    base::Status SetFogData(std::string_view base64);
    // The cells whose opacity now differs by 2 or more from the byte last given, as the JSON
    // text [[index,opacity],...] in cell order; the empty text when none does.
    std::string GetFogData() const;

    float Alpha(int cell) const { return alpha_[static_cast<std::size_t>(cell)]; }
    void SetAlpha(int cell, float a) { alpha_[static_cast<std::size_t>(cell)] = a; }
    std::uint8_t LastByte(int cell) const { return last_[static_cast<std::size_t>(cell)]; }
    // The opacity as a byte, the way GetFogData reports it (truncated).
    int Opacity(int cell) const;

    // The grid as black pixels of the cells' opacity, into a 128 × 128 texture (cell row 0 is
    // the texture's bottom row).
    void WriteTo(engine::Texture2D& texture) const;

  private:
    std::array<float, kCells> alpha_{};
    std::array<std::uint8_t, kCells> last_{};
};

// One stamping of a brush centred on a proxy (normalised map coordinates, 0..1 on each axis),
// cell by cell in stamping order: brush row i and column j land on cell
// (cx − height/2 + i, cy − width/2 + j), the brush laid transposed; cells outside the grid are
// skipped, and a stamped cell's alpha becomes the smaller of its alpha and 1 − the brush's.
class BrushStamp {
  public:
    BrushStamp(std::shared_ptr<const FogBrush> brush, engine::Vector2 proxy);

    // Stamps the next cell inside the grid; false once the brush is done.
    bool Next(FogGrid& grid);
    // Stamps every remaining cell; the number stamped.
    int Finish(FogGrid& grid);
    bool Done() const { return done_; }
    // Whether the proxy was a usable place (a proxy off any number stamps nothing).
    bool OnMap() const { return onMap_; }

  private:
    std::shared_ptr<const FogBrush> brush_;
    int cx_ = 0, cy_ = 0;
    // The brush rows and columns that land inside the grid: [iEnd) rows from i_, [jLo, jHi).
    int i_ = 0, j_ = 0;
    int iEnd_ = 0, jLo_ = 0, jHi_ = 0;
    bool done_ = false;
    bool onMap_ = true;
};

}  // namespace shell
