// The device profile (--device PROFILE.json) as start-up meets it: engine::App reads the file and
// its own keys, then device::Device reads the device layer's keys. The only way to refuse a
// profile is a StartUpError naming the file; an accepted one gives values the program can use
// (a screen of positive finite size and density, times from 0 to 3600 seconds, a sorted
// timeline of known reachabilities).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/device.h"
#include "engine/app.h"
#include "fuzz_support.h"

using fuzzsupport::Check;
namespace fs = std::filesystem;

namespace {

bool Seconds(double s) {
    return std::isfinite(s) && s >= 0 && s <= 3600;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();
    static const fs::path root = [] {
        const fs::path r = fuzzsupport::Scratch();
        fuzzsupport::WriteFile(r / "pkg" / "assets" / "data" / "res" / "version.txt", "1");
        return r;
    }();
    const fs::path profile = root / "phone.json";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzzsupport::WriteFile(profile, text);

    engine::AppOptions options;
    options.packagePath = root / "pkg";
    options.home = root / "home";
    options.deviceProfile = profile;
    options.logToFile = false;
    const std::string malformed = "malformed device profile " + profile.string() + ": ";
    try {
        engine::App app(options);
        const engine::Screen& screen = app.Screen();
        Check(screen.Width() > 0 && screen.Height() > 0, "screen size");
        Check(std::isfinite(screen.Dpi()) && screen.Dpi() > 0,
              "screen density " + std::to_string(screen.Dpi()));
        const int reach = static_cast<int>(app.InternetReachability());
        Check(reach >= 0 && reach <= 2, "reachability");

        device::Device dev(app, device::DeviceOptions{.terminalDialogs = false});
        const device::DeviceProfile& p = dev.Profile();
        Check(Seconds(p.permissionDelay), "permissionDelay " + std::to_string(p.permissionDelay));
        Check(Seconds(p.dialogDelay), "dialogs.delay " + std::to_string(p.dialogDelay));
        Check(std::is_sorted(p.timeline.begin(), p.timeline.end(),
                             [](const auto& a, const auto& b) { return a.at < b.at; }),
              "timeline not sorted");
        for (const auto& ev : p.timeline) {
            Check(std::isfinite(ev.at) && ev.at >= 0, "timeline time");
            const int r = static_cast<int>(ev.reachability);
            Check(r >= 0 && r <= 2, "timeline reachability");
        }
        Check(p.host.is_object(), "host answers are not an object");
    } catch (const engine::StartUpError& e) {
        const std::string what = e.what();
        Check(what.rfind(malformed, 0) == 0, "refusal without the file's name: " + what);
        Check(what.find('\n') == std::string::npos, "refusal of more than one line: " + what);
        Check(!fuzzsupport::UncheckedJsonRead(what, text), "unclear refusal: " + what);
    }
    return 0;
}
