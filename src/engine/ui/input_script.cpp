/*
 * Reads a JSON list of input events and replays it into the device's input. Load reads a file and
 * hands its text to Parse, which checks every entry and stops at the first fault, so a script is
 * either whole or an error. DropOffScreen can then thin the list; it has to run before the script
 * is moved into a player, which keeps its own. The player's Feed, called at each frame start once
 * attached, moves a single cursor through the events and never goes back.
 */
#include "engine/ui/input_script.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "base/json.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace engine {

namespace {

using Type = InputScriptEvent::Type;

// "click" and "back" are second names for Tap and Key. Parse keeps the written name too, since
// "back" needs no "key" field and error messages quote it.
std::optional<Type> ParseType(const std::string& name) {
    if (name == "down") return Type::Down;
    if (name == "move") return Type::Move;
    if (name == "up") return Type::Up;
    if (name == "tap" || name == "click") return Type::Tap;
    if (name == "scroll") return Type::Scroll;
    if (name == "key" || name == "back") return Type::Key;
    return std::nullopt;
}

// Gives one name per type, so an entry written as "click" is logged as "tap".
const char* TypeName(Type t) {
    switch (t) {
        case Type::Down:
            return "down";
        case Type::Move:
            return "move";
        case Type::Up:
            return "up";
        case Type::Tap:
            return "tap";
        case Type::Scroll:
            return "scroll";
        case Type::Key:
            return "key";
    }
    return "?";
}

// A finite number field, or nothing when absent; a wrong type is an error.
std::optional<float> Number(const base::Json& e, const char* key, std::string& error) {
    // Nothing is returned both for an absent field and for a bad one; only `error` tells them
    // apart, so callers must check it before treating the field as left out.
    auto it = e.find(key);
    if (it == e.end()) return std::nullopt;
    // Screen positions and wheel steps: anything past a million is no position at all.
    if (!it->is_number() || !std::isfinite(it->get<double>()) ||
        std::fabs(it->get<double>()) > 1e6) {
        error = std::string("\"") + key + "\" must be a number (at most a million)";
        return std::nullopt;
    }
    return static_cast<float>(it->get<double>());
}

// Stream formatting drops trailing zeros: 640 prints as "640", where std::to_string would give
// "640.000000".
std::string Fmt(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

base::Result<InputScript> InputScript::Parse(std::string_view text, const std::string& source) {
    base::JsonParseResult parsed = base::ParseJson(text);
    if (!parsed)
        return base::Result<InputScript>::Fail("input script " + source +
                                               " is not JSON: " + parsed.error);
    if (!parsed.value.is_array())
        return base::Result<InputScript>::Fail("input script " + source +
                                               " must be a JSON list of events, got " +
                                               std::string(parsed.value.type_name()));
    InputScript script;
    script.source_ = source;
    std::size_t n = 0;
    for (const base::Json& e : parsed.value) {
        // Counted before any check, so messages and ev.entry number the entries from 1.
        ++n;
        auto fail = [&](const std::string& what) {
            return base::Result<InputScript>::Fail("input script " + source + ", entry " +
                                                   std::to_string(n) + ": " + what);
        };
        if (!e.is_object()) return fail("an event must be an object");
        InputScriptEvent ev;
        ev.entry = n;
        auto type = e.find("type");
        if (type == e.end() || !type->is_string())
            return fail("needs \"type\" (down, move, up, tap, scroll, key or back)");
        std::string typeName = type->get<std::string>();
        std::optional<Type> t = ParseType(typeName);
        if (!t)
            return fail("unknown type \"" + typeName +
                        "\" (down, move, up, tap, scroll, key or back)");
        ev.type = *t;
        auto frame = e.find("frame");
        auto time = e.find("time");
        // Equal means both are missing or both are present. Exactly one gets through, and Feed
        // depends on that: it reads time without a check whenever frame is empty.
        if ((frame == e.end()) == (time == e.end()))
            return fail("needs either \"frame\" or \"time\"");
        if (frame != e.end()) {
            if (!frame->is_number_integer() || frame->get<std::int64_t>() < 1)
                return fail("\"frame\" must be a whole number from 1");
            ev.frame = frame->get<std::int64_t>();
        } else {
            if (!time->is_number() || !std::isfinite(time->get<double>()) ||
                time->get<double>() < 0)
                return fail("\"time\" must be seconds of 0 or more");
            ev.time = time->get<double>();
        }
        std::string error;
        std::optional<float> x = Number(e, "x", error);
        std::optional<float> y = Number(e, "y", error);
        // Must come before the pair check, or a badly typed "x" would be reported as a missing
        // one.
        if (!error.empty()) return fail(error);
        if (x.has_value() != y.has_value()) return fail("needs both \"x\" and \"y\"");
        if (x) {
            ev.hasPosition = true;
            ev.position = {*x, *y};
        }
        switch (ev.type) {
            case Type::Down:
            case Type::Move:
            case Type::Up:
            case Type::Tap:
                if (!ev.hasPosition) return fail("a " + typeName + " needs \"x\" and \"y\"");
                break;
            case Type::Scroll: {
                std::optional<float> dx = Number(e, "dx", error);
                std::optional<float> dy = Number(e, "dy", error);
                if (!error.empty()) return fail(error);
                if (!dx && !dy) return fail("a scroll needs \"dx\" or \"dy\"");
                // One axis is enough, the other counts as 0: {"dy": -1} scrolls by (0, -1).
                ev.scroll = {dx.value_or(0), dy.value_or(0)};
                break;
            }
            case Type::Key: {
                // Type "back" goes through the same key lookup as a "key" entry that names "back".
                std::string keyName = "back";
                if (typeName == "key") {
                    auto key = e.find("key");
                    if (key == e.end() || !key->is_string())
                        return fail("a key needs \"key\" (back, return, space, ...)");
                    keyName = key->get<std::string>();
                }
                std::optional<KeyCode> code = Input::ParseKey(keyName);
                if (!code) return fail("unknown key \"" + keyName + "\"");
                ev.key = *code;
                break;
            }
        }
        script.events_.push_back(ev);
    }
    return script;
}

base::Result<InputScript> InputScript::Load(const std::filesystem::path& file) {
    std::error_code ec;
    // Opening a directory as a stream can succeed on some platforms and fail only on reading, so
    // it is refused by name here. The error code overload does not throw; if the query itself
    // fails, the open below decides.
    if (std::filesystem::is_directory(file, ec))
        return base::Result<InputScript>::Fail("input script " + file.string() + " is a directory");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return base::Result<InputScript>::Fail("cannot read the input script " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

std::size_t InputScript::DropOffScreen(int width, int height) {
    std::size_t dropped = 0;
    std::vector<InputScriptEvent> kept;
    for (const InputScriptEvent& e : events_) {
        // The far edges are exclusive: on a 1280 wide screen x = 1279.5 stays and x = 1280 goes.
        // Entries without a position, such as keys, are always kept.
        bool off = e.hasPosition && (e.position.x < 0 || e.position.y < 0 ||
                                     e.position.x >= static_cast<float>(width) ||
                                     e.position.y >= static_cast<float>(height));
        if (!off) {
            kept.push_back(e);
            continue;
        }
        ++dropped;
        // Uses the entry number stored by Parse, which still matches the file after earlier
        // entries have been removed.
        Log::Error("Input script " + source_ + ", entry " + std::to_string(e.entry) + ": " +
                   TypeName(e.type) + " at (" + Fmt(e.position.x) + ", " + Fmt(e.position.y) +
                   ") lies off the " + std::to_string(width) + "x" + std::to_string(height) +
                   " screen; left out");
    }
    events_ = std::move(kept);
    return dropped;
}

InputScriptPlayer::InputScriptPlayer(InputScript script, Input& input)
    : script_(std::move(script)), input_(input) {}

void InputScriptPlayer::AttachTo(Runtime& runtime, std::shared_ptr<InputScriptPlayer> player) {
    Runtime* rt = &runtime;
    // The listener shares ownership of the player, but holds the runtime by plain pointer and the
    // player holds its Input by reference; both must outlive the listener's last call.
    runtime.AddFrameStartListener(
        [rt, player] { player->Feed(rt->GetClock().FrameCount(), rt->GetClock().UnscaledTime()); });
}

void InputScriptPlayer::Feed(std::int64_t frame, double time) {
    const auto& events = script_.Events();
    bool any = false;
    while (next_ < events.size()) {
        const InputScriptEvent& e = events[next_];
        // The small tolerance lets a time of 1.5 play when the clock has summed to 1.4999999999.
        bool due = e.frame ? *e.frame <= frame : *e.time <= time + 1e-9;
        // Stops at the first event not yet due, which keeps file order: an entry for frame 30
        // placed after one for frame 90 waits until frame 90. Events that fell due during a
        // skipped frame are caught up in one call.
        if (!due) break;
        ++next_;
        any = true;
        switch (e.type) {
            case Type::Down:
                input_.PressPointer(e.position);
                break;
            case Type::Move:
                input_.MovePointer(e.position);
                break;
            case Type::Up:
                input_.ReleasePointer(e.position);
                break;
            case Type::Tap:
                // Both calls are made at once; spreading press and release over two frames is left
                // to the input.
                input_.PressPointer(e.position);
                input_.ReleasePointer(e.position);
                break;
            case Type::Scroll:
                // Moves first, so the scroll applies at the given position; without one the
                // pointer stays where it is.
                if (e.hasPosition) input_.MovePointer(e.position);
                input_.ScrollPointer(e.scroll);
                break;
            case Type::Key:
                input_.PressKey(e.key);
                break;
        }
    }
    // `any` limits the message to the call that played the last event; later calls play nothing.
    if (any && Finished())
        Log::Info("Input script " + script_.Source() + ": all " + std::to_string(events.size()) +
                  " events played");
}

}  // namespace engine
