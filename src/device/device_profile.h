#pragma once
// The device layer's keys of the device profile (docs/device-profile.md), read from the JSON
// that engine::App loaded. The engine's own keys (platform, language, reachability, screen)
// stay with the App; this reads the rest and rejects wrong values with a one-line reason.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "device/dialog_request.h"
#include "device/service_answer.h"
#include "engine/app.h"

namespace device {

struct PermissionSetting {
    bool granted = false;  // held when the app starts (checkSelfPermission)
    bool answer = true;    // what the player answers to a request
};

// One scripted dialog answer: the first unused entry whose `match` occurs in the dialog's
// title or message answers it; `repeat` entries are never used up.
struct ScriptedAnswer {
    std::string match;  // empty matches every dialog
    DialogAnswer answer = DialogAnswer::Cancel;
    bool repeat = false;
};

// A change the profile schedules at a moment of the run (seconds of the frame clock's real
// time, virtual under --fixed-dt).
struct TimelineEvent {
    double at = 0;
    engine::NetworkReachability reachability = engine::NetworkReachability::NotReachable;
};

// One outside service's key of the profile (docs/device-profile.md, "Services"): the scripted
// answers of its operations and its other settings.
struct ServiceSection {
    std::map<std::string, std::vector<ServiceAnswer>, std::less<>> answers;
    base::Json settings = base::Json::object();

    // The answers of one operation, to be handed out one per call.
    AnswerScript Script(std::string_view operation) const;
    const base::Json* Setting(std::string_view key) const;
    std::string String(std::string_view key, std::string_view fallback) const;
    bool Bool(std::string_view key, bool fallback) const;
};

class DeviceProfile {
  public:
    // Reads `profile`; `where` names the file in error messages. Throws engine::StartUpError
    // ("malformed device profile <where>: ...") on a wrong value of a key it knows.
    static DeviceProfile Parse(const base::Json& profile, std::string_view where);

    static std::optional<engine::NetworkReachability> ParseReachability(const base::Json& value);
    static std::optional<DialogAnswer> ParseAnswer(std::string_view text);

    std::string appVersion = "1.0.0";
    std::string packageName = "com.game.brakmor_lua";
    std::string deviceId = "0123456789abcdef";
    // The host's getLocalLanguage answer; empty means derived from the system language.
    std::string localLanguage;
    bool notch = false;
    // The desktop's user-interface cultures (the development editor's language source).
    std::string uiCulture = "en-US";
    std::string installedUiCulture = "en-US";
    std::string advertisingId = "00000000-0000-0000-0000-000000000000";
    bool adTrackingEnabled = true;
    std::string advertisingIdError;

    std::vector<std::pair<std::string, PermissionSetting>> permissions;
    double permissionDelay = 0.05;

    std::vector<ScriptedAnswer> dialogAnswers;
    DialogAnswer dialogDefault = DialogAnswer::Cancel;
    bool terminalDialogs = true;
    double dialogDelay = 0;

    std::vector<TimelineEvent> timeline;  // sorted by `at`, stable
    // Per host class, per method: the scripted answer ("host" key), checked when used.
    base::Json host = base::Json::object();

    // The outside services' keys ("attribution", "billing", "ads" ...), by key.
    std::map<std::string, ServiceSection, std::less<>> services;
    // The section of a service; an empty one (every answer its default) when the profile has
    // none.
    const ServiceSection& Service(std::string_view key) const;
};

}  // namespace device
