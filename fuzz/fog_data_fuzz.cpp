// Fog data as the scripts hand it to the fog plane. Whatever the text, the reader never reads
// past the grid: text it refuses says why and leaves every cell and every last-given byte as it
// was; text it takes holds exactly one byte per cell, each of which comes back, so nothing is
// reported as changed. Any 16384 bytes, encoded, are taken and come back unchanged.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64.h"
#include "render/fog/fog_grid.h"

namespace {

using shell::FogGrid;

struct Snapshot {
    std::vector<int> opacity;
    std::vector<int> last;
};

Snapshot Take(const FogGrid& g) {
    Snapshot s;
    for (int i = 0; i < FogGrid::kCells; ++i) {
        s.opacity.push_back(g.Opacity(i));
        s.last.push_back(g.LastByte(i));
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    FogGrid grid;
    grid.SetAlpha(7, 0);
    const Snapshot before = Take(grid);
    const auto status = grid.SetFogData(text);
    if (!status) {
        if (status.Error().empty()) std::abort();
        const Snapshot after = Take(grid);
        if (after.opacity != before.opacity || after.last != before.last) std::abort();
    } else {
        const auto bytes = FogGrid::Decode(text);
        if (!bytes || bytes->size() != static_cast<std::size_t>(FogGrid::kCells)) std::abort();
        for (int i = 0; i < FogGrid::kCells; ++i)
            if (grid.LastByte(i) != (*bytes)[static_cast<std::size_t>(i)]) std::abort();
        if (!grid.GetFogData().empty()) std::abort();
    }

    // The input's bytes, repeated or cut to one grid, always go in and come back.
    std::vector<std::uint8_t> cells(FogGrid::kCells);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = size ? data[i % size] : 0;
    FogGrid round;
    if (!round.SetFogData(base::Base64Encode(base::ByteView(cells.data(), cells.size()))))
        std::abort();
    if (!round.GetFogData().empty()) std::abort();
    for (int i = 0; i < FogGrid::kCells; ++i)
        if (round.LastByte(i) != cells[static_cast<std::size_t>(i)]) std::abort();
    return 0;
}
