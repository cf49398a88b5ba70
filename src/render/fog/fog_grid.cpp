#include "render/fog/fog_grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/base64.h"
#include "engine/texture2d.h"

namespace shell {

FogBrush FogBrush::FromTexture(const engine::Texture2D* texture) {
    FogBrush b;
    if (!texture) return b;
    b.width = texture->Width();
    b.height = texture->Height();
    b.alpha.resize(static_cast<std::size_t>(b.width) * b.height);
    const auto& px = texture->Pixels();
    // Textures keep their rows from the top; the brush counts them from the bottom.
    for (int i = 0; i < b.height; ++i)
        for (int j = 0; j < b.width; ++j)
            b.alpha[static_cast<std::size_t>(j + b.width * i)] =
                px[(static_cast<std::size_t>(b.height - 1 - i) * b.width + j) * 4 + 3] / 255.0f;
    return b;
}

FogGrid::FogGrid() {
    Reset();
}

void FogGrid::Reset() {
    alpha_.fill(static_cast<float>(kInitialOpacity) / 255.0f);
}

base::Result<std::vector<std::uint8_t>> FogGrid::Decode(std::string_view base64) {
    using R = base::Result<std::vector<std::uint8_t>>;
    auto bytes = base::Base64Decode(base64);
    if (!bytes) return R::Fail("the fog data is not Base64 (" + bytes.Error() + ")");
    if (bytes->size() != static_cast<std::size_t>(kCells))
        return R::Fail("the fog data holds " + std::to_string(bytes->size()) + " bytes, not the " +
                       std::to_string(kCells) + " cells of the grid");
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

base::Status FogGrid::SetFogData(std::string_view base64) {
    auto bytes = Decode(base64);
    if (!bytes) return base::Status::Fail(bytes.Error());
    for (int i = 0; i < kCells; ++i) {
        const std::uint8_t b = (*bytes)[static_cast<std::size_t>(i)];
        alpha_[static_cast<std::size_t>(i)] = static_cast<float>(b) / 255.0f;
        last_[static_cast<std::size_t>(i)] = b;
    }
    return base::Status::Ok();
}

int FogGrid::Opacity(int cell) const {
    return static_cast<int>(alpha_[static_cast<std::size_t>(cell)] * 255.0f);
}

std::string FogGrid::GetFogData() const {
    std::string out;
    char num[16];
    for (int i = 0; i < kCells; ++i) {
        const int v = Opacity(i);
        if (std::abs(v - last_[static_cast<std::size_t>(i)]) <= 1) continue;
        // Room for every remaining cell at its longest ("[16383,255],") once one differs.
        if (out.empty()) out.reserve(static_cast<std::size_t>(kCells - i) * 12 + 2);
        out += out.empty() ? "[[" : ",[";
        out.append(num, std::to_chars(num, num + sizeof num, i).ptr);
        out += ',';
        out.append(num, std::to_chars(num, num + sizeof num, v).ptr);
        out += ']';
    }
    if (!out.empty()) out += ']';
    return out;
}

void FogGrid::WriteTo(engine::Texture2D& texture) const {
    if (texture.Width() != kSide || texture.Height() != kSide) texture.Resize(kSide, kSide);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kCells) * 4, 0);
    for (int y = 0; y < kSide; ++y) {
        std::uint8_t* row = &px[static_cast<std::size_t>(kSide - 1 - y) * kSide * 4];
        for (int x = 0; x < kSide; ++x) {
            const float a = std::clamp(alpha_[static_cast<std::size_t>(x + kSide * y)], 0.0f, 1.0f);
            // Rounds to the nearest, as lround does for these non-negative values.
            row[x * 4 + 3] = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
        }
    }
    texture.SetPixels32(std::move(px));
}

namespace {
// The cell a normalised coordinate falls in, truncated towards zero as the game's code does;
// off any reasonable map it is refused rather than overflowing the conversion.
bool CellOf(float normalised, int& cell) {
    const float c = normalised * FogGrid::kSide;
    if (!std::isfinite(c) || std::fabs(c) > 1e6f) return false;
    cell = static_cast<int>(c);
    return true;
}
}  // namespace

BrushStamp::BrushStamp(std::shared_ptr<const FogBrush> brush, engine::Vector2 proxy)
    : brush_(std::move(brush)) {
    onMap_ = CellOf(proxy.x, cx_) && CellOf(proxy.y, cy_);
    done_ = !brush_ || brush_->Empty() || !onMap_;
    if (done_) return;
    const int w = brush_->width, h = brush_->height;
    // Row i lands on x = cx − h/2 + i and column j on y = cy − w/2 + j: only the rows and
    // columns inside 0..127 are visited, so a brush far larger than the grid costs no more.
    i_ = std::max(0, h / 2 - cx_);
    iEnd_ = std::min(h, FogGrid::kSide + h / 2 - cx_);
    jLo_ = std::max(0, w / 2 - cy_);
    jHi_ = std::min(w, FogGrid::kSide + w / 2 - cy_);
    j_ = jLo_;
    done_ = i_ >= iEnd_ || jLo_ >= jHi_;
}

bool BrushStamp::Next(FogGrid& grid) {
    if (done_) return false;
    const FogBrush& b = *brush_;
    const int i = i_, j = j_;
    if (++j_ >= jHi_) {
        j_ = jLo_;
        if (++i_ >= iEnd_) done_ = true;
    }
    const int x = cx_ - b.height / 2 + i;
    const int y = cy_ - b.width / 2 + j;
    const int cell = x + FogGrid::kSide * y;
    const float clear = 1.0f - b.alpha[static_cast<std::size_t>(j + b.width * i)];
    if (clear < grid.Alpha(cell)) grid.SetAlpha(cell, clear);
    return true;
}

int BrushStamp::Finish(FogGrid& grid) {
    int n = 0;
    while (Next(grid)) ++n;
    return n;
}

}  // namespace shell
