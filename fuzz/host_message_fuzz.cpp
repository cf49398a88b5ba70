// The host's answers and the host messages it sends back, as the stand-in Android host gives
// them: the bytes are the device profile's "host" object (class -> method -> answer). Every
// answered method is called with every result type; the messages the answers send go through
// the device's schedule and the runtime's host-message queue to scene objects of those names,
// which carry the project's message receivers.
//
// What must hold: a call either answers a value of the asked type or throws a HostException
// (nothing else escapes to the scripts), a number answered for an int or a long is that number
// (not a wrapped one), and delivering the messages never fails.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/json.h"
#include "device/device.h"
#include "device/host_exception.h"
#include "engine/app.h"
#include "engine/object_lifecycle.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "fuzz_support.h"
#include "toolkit/toolkit_components.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_event_listener.h"
#include "ui/widgets/ui_event.h"
#include "ui/widgets/ui_widget_components.h"

using fuzzsupport::Check;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxCalls = 64;

const device::HostType kTypes[] = {device::HostType::Void,   device::HostType::Boolean,
                                   device::HostType::Int,    device::HostType::Long,
                                   device::HostType::Double, device::HostType::String,
                                   device::HostType::Object};

// What a method answers as its result, when the answer gives one.
const base::Json* ResultOf(const base::Json& answer) {
    if (!answer.is_object()) return &answer;
    auto r = answer.find("return");
    return r == answer.end() ? nullptr : &*r;
}

void CheckValue(const device::HostValue& v, const base::Json& answer, device::HostType type,
                const std::string& where) {
    const base::Json* given = ResultOf(answer);
    switch (type) {
        case device::HostType::Int:
            Check(v.IsInt(), where + ": an int call answered something else");
            if (given) Check(base::Json(v.AsInt()) == *given, where + ": int answer changed");
            break;
        case device::HostType::Long:
            Check(v.IsLong(), where + ": a long call answered something else");
            if (given) Check(base::Json(v.AsLong()) == *given, where + ": long answer changed");
            break;
        case device::HostType::Boolean:
            Check(v.IsBool(), where + ": a boolean call answered something else");
            break;
        case device::HostType::Double:
            Check(v.IsDouble(), where + ": a double call answered something else");
            break;
        case device::HostType::String:
            Check(v.IsNull() || v.IsString(), where + ": a string call answered something else");
            break;
        case device::HostType::Object:
            Check(v.IsNull() || v.IsObject(), where + ": an object call answered something else");
            break;
        case device::HostType::Void:
            Check(v.IsNull(), where + ": a void call answered a value");
            break;
    }
}

// The scene objects the answers' messages are sent to, with the receivers the project has.
void MakeReceivers(engine::Runtime& rt, const base::Json& host) {
    std::set<std::string> names{"PlatformUtils"};
    for (const auto& [cls, methods] : host.items()) {
        if (!methods.is_object()) continue;
        for (const auto& [method, answer] : methods.items()) {
            if (!answer.is_object()) continue;
            auto m = answer.find("messages");
            if (m == answer.end() || !m->is_array()) continue;
            for (const auto& msg : *m)
                if (msg.is_object() && msg.contains("object") && msg["object"].is_string())
                    names.insert(msg["object"].get<std::string>());
        }
    }
    engine::Scene& scene = rt.Scenes().ActiveScene();
    std::size_t made = 0;
    for (const auto& name : names) {
        if (++made > 16) break;
        engine::SceneObject* o =
            rt.Lifecycle().CreateObject(name, engine::TransformKind::Plain, scene);
        o->AddComponent<toolkit::UIEventListener>();
        o->AddComponent<toolkit::UIButton>();
        o->AddComponent<shell::UIEvent>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();
    static const fs::path root = [] {
        shell::UIWidgetComponents::Register();
        const fs::path r = fuzzsupport::Scratch();
        fuzzsupport::WriteFile(r / "pkg" / "assets" / "data" / "res" / "version.txt", "1");
        return r;
    }();
    const std::string_view host(reinterpret_cast<const char*>(data), size);
    if (!base::ParseJson(host)) return 0;
    const fs::path profile = root / "phone.json";
    fuzzsupport::WriteFile(profile, std::string(R"({"dialogs": {"terminal": false}, "host": )") +
                                        std::string(host) + "}");

    engine::AppOptions options;
    options.packagePath = root / "pkg";
    options.home = root / "home";
    options.deviceProfile = profile;
    options.logToFile = false;
    try {
        engine::App app(options);
        engine::Runtime rt(engine::RuntimeOptions{.fixedDt = 0.5});
        device::Device dev(app, device::DeviceOptions{.terminalDialogs = false});
        dev.AttachTo(rt);
        const base::Json& answers = dev.Profile().host;
        MakeReceivers(rt, answers);

        std::size_t calls = 0;
        for (const auto& [cls, methods] : answers.items()) {
            for (const auto& [method, answer] : methods.items()) {
                for (device::HostType type : kTypes) {
                    if (++calls > kMaxCalls) break;
                    const std::string where = cls + "." + method;
                    try {
                        device::HostValue v = dev.Host().InvokeStatic(cls, method, {}, type);
                        CheckValue(v, answer, type, where);
                    } catch (const device::HostException& e) {
                        Check(!fuzzsupport::UncheckedJsonRead(e.what(), host),
                              where + ": unclear host exception: " + e.what());
                    }
                }
            }
        }
        // Messages without delay arrive in the next frame; delayed ones on the frame clock.
        for (int frame = 0; frame < 6; ++frame) rt.Step();
        dev.Detach();
    } catch (const engine::StartUpError&) {
        // A refused profile: the device profile target checks how.
    }
    return 0;
}
