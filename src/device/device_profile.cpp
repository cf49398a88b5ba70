#include "device/device_profile.h"

#include <algorithm>
#include <cctype>

namespace device {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

class Reader {
  public:
    Reader(const base::Json& p, std::string_view where) : p_(p), where_(where) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw engine::StartUpError("malformed device profile " + where_ + ": " + what);
    }
    const base::Json* Get(const char* key) const {
        auto it = p_.find(key);
        return it == p_.end() ? nullptr : &*it;
    }
    void String(const char* key, std::string& out) const {
        if (auto* v = Get(key)) {
            if (!v->is_string()) Fail(std::string("\"") + key + "\" must be a string");
            out = v->get<std::string>();
        }
    }
    void Bool(const char* key, bool& out) const {
        if (auto* v = Get(key)) {
            if (!v->is_boolean()) Fail(std::string("\"") + key + "\" must be true or false");
            out = v->get<bool>();
        }
    }
    void Seconds(const base::Json& v, const std::string& name, double& out) const {
        if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 3600)
            Fail("\"" + name + "\" must be a number of seconds from 0 to 3600");
        out = v.get<double>();
    }

  private:
    const base::Json& p_;
    std::string where_;
};

bool ParseGrant(const base::Json& v) {
    return v.is_string() &&
           (v.get<std::string>() == "granted" || v.get<std::string>() == "refused");
}

}  // namespace

std::optional<engine::NetworkReachability> DeviceProfile::ParseReachability(
    const base::Json& value) {
    using R = engine::NetworkReachability;
    if (value.is_number_integer()) {
        const auto n = value.get<long long>();
        if (n >= 0 && n <= 2) return static_cast<R>(n);
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const std::string s = Lower(value.get<std::string>());
    if (s == "none") return R::NotReachable;
    if (s == "carrier") return R::ReachableViaCarrierDataNetwork;
    if (s == "wifi") return R::ReachableViaLocalAreaNetwork;
    return std::nullopt;
}

std::optional<DialogAnswer> DeviceProfile::ParseAnswer(std::string_view text) {
    const std::string s = Lower(text);
    if (s == "confirm") return DialogAnswer::Confirm;
    if (s == "cancel") return DialogAnswer::Cancel;
    if (s == "close") return DialogAnswer::Close;
    return std::nullopt;
}

DeviceProfile DeviceProfile::Parse(const base::Json& profile, std::string_view where) {
    DeviceProfile d;
    if (!profile.is_object()) return d;
    Reader r(profile, where);
    r.String("appVersion", d.appVersion);
    r.String("packageName", d.packageName);
    r.String("deviceId", d.deviceId);
    r.String("localLanguage", d.localLanguage);
    r.Bool("notch", d.notch);
    r.String("advertisingId", d.advertisingId);
    r.Bool("adTrackingEnabled", d.adTrackingEnabled);
    r.String("advertisingIdError", d.advertisingIdError);

    if (auto* perms = r.Get("permissions")) {
        if (!perms->is_object()) r.Fail("\"permissions\" must be an object of permission names");
        for (const auto& [name, v] : perms->items()) {
            const std::string what = "permission " + base::JsonQuote(name);
            PermissionSetting s;
            if (v.is_string()) {
                if (!ParseGrant(v)) r.Fail(what + " must be \"granted\" or \"refused\"");
                s.answer = v.get<std::string>() == "granted";
            } else if (v.is_object()) {
                for (const auto& [key, field] : v.items()) {
                    if (key == "granted" && field.is_boolean()) {
                        s.granted = field.get<bool>();
                    } else if (key == "answer" && ParseGrant(field)) {
                        s.answer = field.get<std::string>() == "granted";
                    } else {
                        r.Fail(what +
                               " takes \"granted\" (true/false) and \"answer\" "
                               "(\"granted\"/\"refused\")");
                    }
                }
            } else {
                r.Fail(what + " must be \"granted\", \"refused\" or an object");
            }
            d.permissions.emplace_back(name, s);
        }
    }
    if (auto* v = r.Get("permissionDelay")) r.Seconds(*v, "permissionDelay", d.permissionDelay);

    if (auto* dialogs = r.Get("dialogs")) {
        if (!dialogs->is_object()) r.Fail("\"dialogs\" must be an object");
        for (const auto& [key, v] : dialogs->items()) {
            if (key == "answers") {
                if (!v.is_array()) r.Fail("\"dialogs.answers\" must be an array");
                for (const auto& a : v) {
                    ScriptedAnswer s;
                    std::optional<DialogAnswer> answer;
                    if (a.is_string()) {
                        answer = ParseAnswer(a.get<std::string>());
                    } else if (a.is_object()) {
                        for (const auto& [k, f] : a.items()) {
                            if (k == "answer" && f.is_string())
                                answer = ParseAnswer(f.get<std::string>());
                            else if (k == "match" && f.is_string())
                                s.match = f.get<std::string>();
                            else if (k == "repeat" && f.is_boolean())
                                s.repeat = f.get<bool>();
                            else
                                r.Fail(
                                    "a dialog answer takes \"answer\", \"match\" (text) and "
                                    "\"repeat\" (true/false)");
                        }
                    }
                    if (!answer)
                        r.Fail("a dialog answer must be \"confirm\", \"cancel\" or \"close\"");
                    s.answer = *answer;
                    d.dialogAnswers.push_back(std::move(s));
                }
            } else if (key == "default") {
                auto answer = v.is_string() ? ParseAnswer(v.get<std::string>()) : std::nullopt;
                if (!answer)
                    r.Fail("\"dialogs.default\" must be \"confirm\", \"cancel\" or \"close\"");
                d.dialogDefault = *answer;
            } else if (key == "terminal") {
                if (!v.is_boolean()) r.Fail("\"dialogs.terminal\" must be true or false");
                d.terminalDialogs = v.get<bool>();
            } else if (key == "delay") {
                r.Seconds(v, "dialogs.delay", d.dialogDelay);
            } else {
                r.Fail("\"dialogs\" takes \"answers\", \"default\", \"terminal\" and \"delay\"");
            }
        }
    }

    if (auto* timeline = r.Get("timeline")) {
        if (!timeline->is_array()) r.Fail("\"timeline\" must be an array");
        for (const auto& e : *timeline) {
            TimelineEvent ev;
            bool hasAt = false, hasChange = false;
            if (e.is_object()) {
                for (const auto& [k, f] : e.items()) {
                    if (k == "at" && f.is_number() && f.get<double>() >= 0) {
                        ev.at = f.get<double>();
                        hasAt = true;
                    } else if (k == "reachability" && ParseReachability(f)) {
                        ev.reachability = *ParseReachability(f);
                        hasChange = true;
                    } else {
                        hasAt = false;
                        break;
                    }
                }
            }
            if (!hasAt || !hasChange)
                r.Fail(
                    "a timeline entry is {\"at\": seconds >= 0, \"reachability\": "
                    "\"none\"|\"carrier\"|\"wifi\"}");
            d.timeline.push_back(ev);
        }
        std::stable_sort(
            d.timeline.begin(), d.timeline.end(),
            [](const TimelineEvent& a, const TimelineEvent& b) { return a.at < b.at; });
    }

    if (auto* host = r.Get("host")) {
        if (!host->is_object()) r.Fail("\"host\" must be an object of host class names");
        for (const auto& [cls, methods] : host->items()) {
            if (!methods.is_object())
                r.Fail("\"host\"." + base::JsonQuote(cls) + " must be an object of method names");
            for (const auto& [method, answer] : methods.items()) {
                if (!answer.is_object()) continue;  // a plain value is the result
                for (const auto& [k, f] : answer.items()) {
                    const std::string what =
                        "\"host\"." + base::JsonQuote(cls) + "." + base::JsonQuote(method);
                    if (k == "return") continue;
                    if (k == "throw" && f.is_string()) continue;
                    if (k == "messages" && f.is_array()) {
                        for (const auto& m : f) {
                            if (!m.is_object() || !m.contains("object") ||
                                !m["object"].is_string() || !m.contains("method") ||
                                !m["method"].is_string() ||
                                (m.contains("delay") &&
                                 (!m["delay"].is_number() || m["delay"].get<double>() < 0)))
                                r.Fail(what +
                                       " messages are {\"object\": name, \"method\": "
                                       "name, \"text\": value, \"delay\": seconds}");
                        }
                        continue;
                    }
                    r.Fail(what + " takes \"return\", \"throw\" (text) and \"messages\"");
                }
            }
        }
        d.host = *host;
    }
    return d;
}

}  // namespace device
