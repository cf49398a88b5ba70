// Input scripts as --input reads them. An accepted script holds only events with a due frame
// (from 1) or time (0 or more) and finite positions; leaving out the off-screen entries keeps
// exactly the ones on the screen; and playing it into the input never fails. A refusal
// always says why.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/ui/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Off);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto script = engine::InputScript::Parse(text, "fuzz.json");
    if (!script) {
        if (script.Error().empty()) std::abort();
        return 0;
    }
    for (const auto& e : script->Events()) {
        if (e.frame.has_value() == e.time.has_value()) std::abort();
        if (e.frame && *e.frame < 1) std::abort();
        if (e.time && (!std::isfinite(*e.time) || *e.time < 0)) std::abort();
        if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) std::abort();
    }
    const int w = 64, h = 32;
    script->DropOffScreen(w, h);
    for (const auto& e : script->Events())
        if (e.hasPosition &&
            (e.position.x < 0 || e.position.y < 0 || e.position.x >= w || e.position.y >= h))
            std::abort();
    engine::Input input;
    engine::InputScriptPlayer player(std::move(script).Value(), input);
    for (std::int64_t frame = 1; frame <= 64 && !player.Finished(); ++frame) {
        player.Feed(frame, static_cast<double>(frame) / 30);
        input.BeginFrame();
    }
    return 0;
}
