// brakmor --input over a script's recycling list of 1 000 items, 3 per line, in a view of
// 600 × 800 at the centre of the 1920 × 1080 screen: a replayed drag scrolls it, the lines that
// wrap are bound once each with the data indices that come into view, and the screenshot shows
// exactly those items. Each cell's colour encodes its data index (one decimal digit per
// channel), so the picture is read back with a tolerance of a few colour steps.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/files.h"
#include "e2e/e2e_package.h"
#include "engine/texture2d.h"
#include "support/test_support.h"

namespace {

using e2e::ScriptPackage;
using testsupport::WriteFile;

constexpr const char* kListScript = R"(
local white
local function colourOf(i)
    return Color.new((i % 10) / 9, (math.floor(i / 10) % 10) / 9, (math.floor(i / 100) % 10) / 9, 1)
end
Main = function()
    -- Copies of a cell keep its settings, not the texture a script gave it: each bind sets it.
    white = Texture2D.new(2, 2)
    for x = 0, 1 do for y = 0, 1 do white:SetPixel(x, y, Color.new(1, 1, 1, 1)) end end
    white:Apply()
    local root = GameObject.new("UI Root")
    root:AddComponent("UIRoot").manualHeight = Screen.height
    local cam = GameObject.new("Camera")
    cam.transform:SetParent(root.transform, false)
    cam:AddComponent("UICamera")
    local view = GameObject.new("List")
    view.transform:SetParent(root.transform, false)
    local panel = view:AddComponent("UIPanel")
    panel.clipping = UIDrawCall.Clipping.SoftClip
    panel.baseClipRegion = Vector4.new(0, 0, 600, 800)
    panel.clipSoftness = Vector2.new(0, 0)
    local list = view:AddComponent("WrapScrollView")
    list.movement = UIScrollView.Movement.Vertical
    list.cellCountPerGrid = 3
    list.cellHeight = 100
    local cell = GameObject.new("Cell")
    local tex = cell:AddComponent("UITexture")
    tex.width = 180
    tex.height = 80
    cell:SetActive(false)
    list.ItemRenderer = cell
    list.onInitializeItem = function(go, dataIndex, realIndex)
        print("bind " .. dataIndex .. " in frame " .. Time.frameCount)
        local t = go:GetComponent("UITexture")
        t.mainTexture = white
        t.color = colourOf(dataIndex)
    end
    list:SetDataSize(1000)
    list:RefreshList()
    print("lines " .. #list:GetGridList() .. ", cells " .. #list.CacheItemList)
    print("ready in frame " .. Time.frameCount)
end
)";

// 330 pixels up in steps, then let go: the content follows and coasts a little.
constexpr const char* kDrag = R"([
    {"frame": 20, "type": "down", "x": 960, "y": 300},
    {"frame": 21, "type": "move", "x": 960, "y": 330},
    {"frame": 22, "type": "move", "x": 960, "y": 420},
    {"frame": 23, "type": "move", "x": 960, "y": 510},
    {"frame": 24, "type": "move", "x": 960, "y": 600},
    {"frame": 25, "type": "move", "x": 960, "y": 630},
    {"frame": 26, "type": "up", "x": 960, "y": 630}])";

// The data index a cell's colour stands for, or -1 when a channel is not near a step.
int IndexOf(const engine::Texture2D& t, int x, int yFromTop) {
    const auto& p = t.Pixels();
    const std::size_t at = (static_cast<std::size_t>(yFromTop) * t.Width() + x) * 4;
    int digits[3];
    for (int c = 0; c < 3; ++c) {
        const double step = p[at + c] / 255.0 * 9;
        digits[c] = static_cast<int>(std::lround(step));
        if (std::fabs(step - digits[c]) > 0.25) return -1;
    }
    return digits[0] + 10 * digits[1] + 100 * digits[2];
}

TEST(WrapListE2eTest, ADragScrollsAThousandItemsBindingOnlyTheLinesThatComeIntoView) {
    ScriptPackage package("brakmor-e2e-list");
    package.Script("Main.lua", kListScript);
    WriteFile(package.Dir() / "drag.json", kDrag);
    const auto shot = package.Dir() / "list.png";
    auto r = package.Run(
        90, {"--input", (package.Dir() / "drag.json").string(), "--screenshot", shot.string()});
    ASSERT_TRUE(e2e::RanAllFrames(r, 90)) << r.err;
    // 800 / 100 = 8 lines fit, 2 more are kept: 10 lines of 3 for 1 000 items.
    EXPECT_NE(r.out.find("lines 10, cells 30"), std::string::npos) << r.out;

    std::map<int, int> loadBinds, dragBinds;  // data index -> times bound
    std::regex bind(R"(bind (-?\d+) in frame (\d+))");
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), bind), end; it != end; ++it) {
        const int index = std::stoi((*it)[1]);
        const int frame = std::stoi((*it)[2]);
        ++(frame < 20 ? loadBinds : dragBinds)[index];
    }
    // The load binds items 0 … 29 (before the content's first frame, twice).
    ASSERT_EQ(loadBinds.size(), 30u);
    EXPECT_EQ(loadBinds.begin()->first, 0);
    EXPECT_EQ(loadBinds.rbegin()->first, 29);
    // The drag binds whole lines that follow on, each once: 30, 31, 32, … without gaps.
    ASSERT_FALSE(dragBinds.empty()) << r.out;
    int expected = 30;
    for (const auto& [index, times] : dragBinds) {
        EXPECT_EQ(index, expected++);
        EXPECT_EQ(times, 1) << index;
    }
    EXPECT_EQ(dragBinds.size() % 3, 0u);

    auto png = base::ReadAllBytes(shot);
    ASSERT_TRUE(png) << r.err;
    auto picture = engine::Texture2D::DecodePng("list", *png, shot.string());
    ASSERT_TRUE(picture) << picture.Error();
    const engine::Texture2D& t = **picture;
    ASSERT_EQ(t.Width(), 1920);
    // The rows of whole cells down the middle column (the view spans y 140 … 940 from the top).
    std::vector<int> rowCentres;
    // (Item 0 is black like the background; it has scrolled away by then.)
    auto ink = [&t](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * t.Width() + x) * 4;
        return t.Pixels()[at] + t.Pixels()[at + 1] + t.Pixels()[at + 2] > 0;
    };
    for (int y = 140, start = -1; y <= 940; ++y) {
        const bool on = y < 940 && ink(960, y);
        if (on && start < 0) start = y;
        if (!on && start >= 0) {
            if (y - start >= 76) rowCentres.push_back((start + y) / 2);
            start = -1;
        }
    }
    ASSERT_GE(rowCentres.size(), 6u);
    // Row by row, left to right, consecutive items; every one of them was bound.
    const int first = IndexOf(t, 760, rowCentres[0]);
    EXPECT_GT(first, 0) << "the list did not scroll";
    for (std::size_t row = 0; row < rowCentres.size(); ++row)
        for (int col = 0; col < 3; ++col) {
            const int shown = IndexOf(t, 760 + 200 * col, rowCentres[row]);
            EXPECT_EQ(shown, first + 3 * static_cast<int>(row) + col) << row << "/" << col;
            EXPECT_TRUE(loadBinds.count(shown) || dragBinds.count(shown)) << shown;
        }
}

}  // namespace
