// config/shell.json, the package's deployment settings, as start-up meets it: Package::Open reads
// and checks it, engine::App opens the package, and the settings' readers take their values
// (the gateway URL, the test-mode marker, the SDK key, the frame and answer size limits of the
// TCP and HTTP managers). A refusal is one line naming the file; accepted settings must pass
// their own check and give every reader what it asks for without an exception.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "boot/main.h"
#include "core/host_config.h"
#include "engine/app.h"
#include "engine/object_lifecycle.h"
#include "engine/package.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "fuzz_support.h"
#include "net/http/http_manager.h"
#include "net/network_manager.h"

using fuzzsupport::Check;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();
    static const fs::path root = [] {
        const fs::path r = fuzzsupport::Scratch();
        fuzzsupport::WriteFile(r / "pkg" / "assets" / "data" / "res" / "version.txt", "1");
        return r;
    }();
    const fs::path pkg = root / "pkg";
    const fs::path config = pkg / engine::Package::kConfigEntry;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzzsupport::WriteFile(config, text);

    auto package = engine::Package::Open(pkg);
    const std::string malformed = "malformed package settings " + config.string() + ": ";
    if (!package) {
        const std::string& e = package.Error();
        Check(e.rfind(malformed, 0) == 0, "refusal without the file's name: " + e);
        Check(e.find('\n') == std::string::npos, "refusal of more than one line: " + e);
        Check(!fuzzsupport::UncheckedJsonRead(e, text), "unclear refusal: " + e);
        return 0;
    }
    Check(engine::Package::ValidateConfig(package->Config()).empty(),
          "accepted settings fail their own check");
    const std::string center = shell::HostConfig::CenterHostOf(*package);
    (void)package->FirstScene();
    (void)package->StartComponent();

    engine::AppOptions options;
    options.packagePath = pkg;
    options.home = root / "home";
    options.logToFile = false;
    engine::App app(options);
    Check(app.Package().Config() == package->Config(), "the App read other settings");
    const std::string saved = shell::HostConfig::centerHost;
    shell::HostConfig::Load(app.Package());
    Check(center.empty() ? shell::HostConfig::centerHost == saved
                         : shell::HostConfig::centerHost == center,
          "the gateway URL is not the one the settings give");
    shell::HostConfig::centerHost = saved;
    (void)shell::Main::DecideTestMode(app);

    // The managers read their limits when they wake.
    engine::Runtime rt;
    engine::SceneObject* o = rt.Lifecycle().CreateObject("Managers", engine::TransformKind::Plain,
                                                         rt.Scenes().ActiveScene());
    o->AddComponent<shell::NetworkManager>();
    o->AddComponent<shell::HttpManager>();
    return 0;
}
