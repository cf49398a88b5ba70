/*
 * Turns the device profile's JSON into a checked DeviceProfile and answers later look-ups in it.
 * Parse wraps the JSON in a Reader, which fetches top-level keys and reports a wrong value as
 * engine::StartUpError; absent keys keep the defaults set in the header. Permissions, dialogs, the
 * timeline and host answers are checked in place, while service sections go through ParseService,
 * driven by the KnownServices table. The result holds its own copies of what it took, and Service
 * leads to a section whose Script, Setting, String and Bool read what was stored.
 */
#include "device/device_profile.h"

#include <algorithm>
#include <cctype>

namespace device {
namespace {

// Folds case so that ParseReachability and ParseAnswer accept "WiFi" or "Confirm" as well as the
// lower-case words.
std::string Lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, so the lambda takes each byte
    // as unsigned char; UTF-8 text can hold bytes above 127.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Typed access to the profile's top-level keys, with one error format for all checks. It keeps a
// reference to the JSON and must not outlive it; Parse uses it only as a local.
class Reader {
  public:
    Reader(const base::Json& p, std::string_view where) : p_(p), where_(where) {}

    // Must keep throwing: callers write `if (!answer) Fail(...)` and dereference the optional or
    // use the value right after, with no return in between.
    [[noreturn]] void Fail(const std::string& what) const {
        throw engine::StartUpError("malformed device profile " + where_ + ": " + what);
    }
    // Gives nullptr for an absent key, else a pointer into the caller's JSON. A key whose value is
    // JSON null counts as present, so it reaches the type checks and is rejected there instead of
    // being read as absent.
    const base::Json* Get(const char* key) const {
        auto it = p_.find(key);
        return it == p_.end() ? nullptr : &*it;
    }
    // Writes `out` only when the key is present, so the member's default stands for a missing key.
    // An empty string is accepted and replaces the default.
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
    // Takes the value rather than a key, because "dialogs.delay" is nested and Get sees only the
    // top level; `name` serves the message alone. Both ends are allowed: 0 and 3600 pass, 3600.5
    // fails. The type test comes first, as get<double>() would throw the JSON library's own error
    // on text.
    void Seconds(const base::Json& v, const std::string& name, double& out) const {
        if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 3600)
            Fail("\"" + name + "\" must be a number of seconds from 0 to 3600");
        out = v.get<double>();
    }

  private:
    const base::Json& p_;
    std::string where_;
};

// The shape ParseService demands of a setting. Products and Purchases are both lists of objects;
// they differ in which id member each object must carry.
enum class SettingKind { String, Bool, Products, Purchases };

struct SettingKey {
    const char* name;
    SettingKind kind;
};

// One row of the KnownServices table. Operations hold answer scripts, settings hold plain values,
// and a section may contain no other key.
struct ServiceKeys {
    const char* name;
    std::vector<const char*> operations;
    std::vector<SettingKey> settings;
};

// Every outside service the stand-in phone carries, with the operations whose answers the
// profile scripts and the settings it reads (docs/device-profile.md).
const std::vector<ServiceKeys>& KnownServices() {
    // Parse looks up only the services listed here, and ParseService rejects any key a row lacks,
    // so a new operation or setting needs its entry here first. The same word can differ by
    // service: "products" is an operation of "billing", whose product list is "catalog", but it is
    // the product list itself in "purchasing".
    static const std::vector<ServiceKeys> services = {
        {"attribution", {"start"}, {{"installId", SettingKind::String}}},
        {"analytics", {"dependencies", "logEvent"}, {}},
        {"accountSignIn",
         {"login"},
         {{"receiver", SettingKind::String}, {"signedIn", SettingKind::Bool}}},
        {"appleSignIn", {"login"}, {{"supported", SettingKind::Bool}}},
        {"social", {"init", "login"}, {}},
        {"accountKit", {"signIn"}, {}},
        {"phoneSignIn", {"oneKey", "sms"}, {}},
        {"billing",
         {"setup", "products", "purchase", "confirm"},
         {{"catalog", SettingKind::Products}, {"pendingAtStart", SettingKind::Purchases}}},
        {"purchasing",
         {"init", "purchase", "restore"},
         {{"products", SettingKind::Products},
          {"store", SettingKind::String},
          {"pendingAtStart", SettingKind::Purchases}}},
        {"payments", {"alipay", "wxpay"}, {}},
        {"ads", {"init", "load", "show"}, {}},
        {"gallery", {"pick"}, {}},
    };
    return services;
}

// A list of objects each carrying the text member `idKey` ("productId" or "id").
bool ListOfIds(const base::Json& v, const char* idKey) {
    // An empty list passes, and members other than the id are not looked at.
    if (!v.is_array()) return false;
    // The order of the tests matters: operator[] on a const JSON object requires the key to exist,
    // so contains must come before it.
    for (const auto& e : v)
        if (!e.is_object() || !e.contains(idKey) || !e[idKey].is_string()) return false;
    return true;
}

// Checks one service's section against its table row and fills `out`: scripts go to `answers`,
// settings to `settings`. The first wrong key or value throws through the Reader, which ends the
// whole Parse.
void ParseService(const Reader& r, const ServiceKeys& keys, const base::Json& v,
                  ServiceSection& out) {
    const std::string where = std::string("\"") + keys.name + "\"";
    if (!v.is_object()) r.Fail(where + " must be an object");
    for (const auto& [key, value] : v.items()) {
        const std::string what = std::string("\"") + keys.name + "." + key + "\"";
        bool known = false;
        for (const char* op : keys.operations) {
            if (key != op) continue;
            known = true;
            std::vector<ServiceAnswer> answers;
            std::string error;
            // AnswerScript::Parse supplies only the reason; the service and operation are put in
            // front here, as in "billing.purchase": reason.
            if (!AnswerScript::Parse(value, answers, error)) r.Fail(what + ": " + error);
            out.answers[key] = std::move(answers);
        }
        for (const SettingKey& s : keys.settings) {
            if (key != s.name) continue;
            known = true;
            switch (s.kind) {
                case SettingKind::String:
                    if (!value.is_string()) r.Fail(what + " must be a string");
                    break;
                case SettingKind::Bool:
                    if (!value.is_boolean()) r.Fail(what + " must be true or false");
                    break;
                case SettingKind::Products:
                    // The id member of a product depends on the service: "productId" in the
                    // billing catalog, "id" in the purchasing products. Purchases below use
                    // "productId" in both.
                    if (!ListOfIds(value, std::string(keys.name) == "billing" ? "productId" : "id"))
                        r.Fail(what + " must be a list of products, each with its " +
                               (std::string(keys.name) == "billing" ? "\"productId\"" : "\"id\"") +
                               " as text");
                    break;
                case SettingKind::Purchases:
                    if (!ListOfIds(value, "productId"))
                        r.Fail(what + " must be a list of purchases, each with its \"productId\"");
                    break;
            }
            // Stored as raw JSON once its type has been checked, so ServiceSection's readers meet
            // a wrong type only in a section that was not filled here.
            out.settings[key] = value;
        }
        if (!known) {
            // Builds the list of accepted keys for the message, operations first. A key "begin"
            // under "attribution" gives: "attribution.begin" is not a key of the service (it takes
            // start, installId).
            std::string list;
            for (const char* op : keys.operations)
                list += std::string(list.empty() ? "" : ", ") + op;
            for (const SettingKey& s : keys.settings)
                list += std::string(list.empty() ? "" : ", ") + s.name;
            r.Fail(what + " is not a key of the service (it takes " + list + ")");
        }
    }
}

// Tells only whether `v` is one of the two words, not which one; callers compare with "granted"
// afterwards. Unlike dialog answers, the match is case-sensitive, so "Granted" is refused as
// malformed.
bool ParseGrant(const base::Json& v) {
    return v.is_string() &&
           (v.get<std::string>() == "granted" || v.get<std::string>() == "refused");
}

}  // namespace

// Accepts the engine's number or a word in any case, and gives nullopt for everything else so that
// the caller can word the error.
std::optional<engine::NetworkReachability> DeviceProfile::ParseReachability(
    const base::Json& value) {
    using R = engine::NetworkReachability;
    // The cast relies on the enumerators of NetworkReachability having the values 0 to 2. A number
    // written as 2.0 is not an integer to the JSON library and ends as nullopt.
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

// Serves both the scripted answers and "dialogs.default", so the two take the same words.
std::optional<DialogAnswer> DeviceProfile::ParseAnswer(std::string_view text) {
    const std::string s = Lower(text);
    if (s == "confirm") return DialogAnswer::Confirm;
    if (s == "cancel") return DialogAnswer::Cancel;
    if (s == "close") return DialogAnswer::Close;
    return std::nullopt;
}

DeviceProfile DeviceProfile::Parse(const base::Json& profile, std::string_view where) {
    DeviceProfile d;
    // Anything but an object, such as JSON null, gives a profile made of defaults and no error.
    if (!profile.is_object()) return d;
    Reader r(profile, where);
    r.String("appVersion", d.appVersion);
    r.String("packageName", d.packageName);
    r.String("deviceId", d.deviceId);
    r.String("localLanguage", d.localLanguage);
    r.Bool("notch", d.notch);
    r.String("uiCulture", d.uiCulture);
    r.String("installedUiCulture", d.installedUiCulture);
    r.String("advertisingId", d.advertisingId);
    r.Bool("adTrackingEnabled", d.adTrackingEnabled);
    r.String("advertisingIdError", d.advertisingIdError);

    // Each permission is either a word or an object. The word sets only the player's answer:
    // "granted" still leaves `granted` false, so the permission is not held at start. Holding it
    // from the start takes {"granted": true}, which keeps the default answer, also a grant.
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
                    // A known key with a wrong type falls through to the same error as an unknown
                    // key, so one message covers both.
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
                // Entries are kept in the order of the array, which matters because the first
                // unused matching entry answers a dialog.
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
                    // Catches three cases at once: an entry that is neither text nor object, an
                    // unknown word, and an object without "answer", such as {"match": "Update"}.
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
            // Both flags must end true, since an entry needs a time and a change. An entry that is
            // not an object leaves both false and fails below.
            bool hasAt = false, hasChange = false;
            if (e.is_object()) {
                for (const auto& [k, f] : e.items()) {
                    // Unlike the delays read by Seconds, a moment on the timeline has no upper
                    // limit.
                    if (k == "at" && f.is_number() && f.get<double>() >= 0) {
                        ev.at = f.get<double>();
                        hasAt = true;
                    } else if (k == "reachability" && ParseReachability(f)) {
                        ev.reachability = *ParseReachability(f);
                        hasChange = true;
                    } else {
                        // Clearing hasAt marks the entry as wrong, and the break keeps it so: if
                        // the loop went on, a later valid "at" would set the flag again and hide
                        // the bad key.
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
        // Sorting lets the profile list events in any order, and the stable sort keeps events of
        // equal time as written: times 5, 2, 5 become 2, then the first 5, then the second.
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
                // An object is always read as a set of directives, so a result that is itself an
                // object has to be wrapped in "return".
                if (!answer.is_object()) continue;  // a plain value is the result
                for (const auto& [k, f] : answer.items()) {
                    const std::string what =
                        "\"host\"." + base::JsonQuote(cls) + "." + base::JsonQuote(method);
                    // Any JSON value is allowed here, so there is nothing to check.
                    if (k == "return") continue;
                    if (k == "throw" && f.is_string()) continue;
                    if (k == "messages" && f.is_array()) {
                        for (const auto& m : f) {
                            // "object" and "method" are required as text; "delay" is optional but
                            // must not be negative. The type of "text" is left unchecked. Each
                            // contains test guards the operator[] after it, as in ListOfIds.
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
        // Copied whole once every entry has passed; the checks above validate the scripts but do
        // not convert them.
        d.host = *host;
    }

    // Walks the known services rather than the profile's keys, so other top-level keys are passed
    // over; the engine's own keys share this object. A section is created only when its key is
    // present, and an empty object yields an empty section.
    for (const ServiceKeys& keys : KnownServices()) {
        if (auto* v = r.Get(keys.name)) ParseService(r, keys, *v, d.services[keys.name]);
    }
    return d;
}

// Returns a reference in both cases. The shared empty section lives until the program ends, while
// a found one lives only as long as this profile.
const ServiceSection& DeviceProfile::Service(std::string_view key) const {
    static const ServiceSection empty;
    auto it = services.find(key);
    return it == services.end() ? empty : it->second;
}

// Builds a new AnswerScript at each call, so a caller that wants the answers one after another
// must keep the script it got instead of asking again.
AnswerScript ServiceSection::Script(std::string_view operation) const {
    auto it = answers.find(operation);
    return it == answers.end() ? AnswerScript() : AnswerScript(it->second);
}

// The pointer leads into `settings` and holds only while the section exists and is not changed;
// nullptr means the profile did not give the setting.
const base::Json* ServiceSection::Setting(std::string_view key) const {
    auto it = settings.find(key);
    return it == settings.end() ? nullptr : &*it;
}

// The fallback covers a missing setting and one that is not text. An empty string in the profile
// is returned as it is, without the fallback.
std::string ServiceSection::String(std::string_view key, std::string_view fallback) const {
    const base::Json* v = Setting(key);
    return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

bool ServiceSection::Bool(std::string_view key, bool fallback) const {
    const base::Json* v = Setting(key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

}  // namespace device
