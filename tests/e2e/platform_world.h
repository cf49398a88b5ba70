#pragma once
// Shared by the whole-program tests of the platform services: a script package whose Main.lua
// puts the platform utilities on "PlatformUtils", runs one script body as a routine (with
// say(...) printing "flow: ..." lines and waitUntil(cond, frames) bounded by frames), then
// quits; a device profile; and a run of brakmor on the virtual clock with the device journal
// read back.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "e2e/e2e_package.h"
#include "support/test_support.h"

namespace e2e {

inline const char* kPlatformPrelude = R"(
cjson = require("cjson")
function say(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    print("flow: " .. table.concat(parts, " "))
end
function waitUntil(cond, frames)
    for _ = 1, frames or 300 do
        if cond() then return true end
        coroutine.step()
    end
    return cond()
end
Main = function()
    GameObject.new("PlatformUtils"):AddComponent("PlatformUtilsSharp")
    coroutine.start(function()
        local ok, err = pcall(Body)
        if not ok then say("error", err) end
        say("done")
        Application.Quit()
    end)
end
)";

struct PlatformRunResult {
    testsupport::ProcessResult process;
    std::vector<base::Json> journal;
    std::string log;  // the log file of the run

    // Everything the run wrote: stdout, stderr and the log file.
    std::string All() const { return process.out + process.err + log; }
    // Journal entries of a class (and method), any kind.
    std::vector<base::Json> Entries(std::string_view cls, std::string_view method = {}) const {
        std::vector<base::Json> out;
        for (const auto& e : journal)
            if (e.value("class", "") == cls && (method.empty() || e.value("method", "") == method))
                out.push_back(e);
        return out;
    }
    // The "flow: " lines the script printed, without the prefix.
    std::vector<std::string> Flow() const {
        std::vector<std::string> lines;
        std::string::size_type at = 0;
        const std::string& out = process.out;
        while ((at = out.find("flow: ", at)) != std::string::npos) {
            const auto end = out.find('\n', at);
            lines.push_back(out.substr(at + 6, end == std::string::npos ? end : end - at - 6));
            at = end == std::string::npos ? out.size() : end;
        }
        return lines;
    }
};

class PlatformWorld {
  public:
    explicit PlatformWorld(std::string_view prefix = "brakmor-e2e-platform") : package_(prefix) {}

    const ScriptPackage& Package() const { return package_; }
    void Config(std::string_view shellJson) const {
        testsupport::WriteFile(package_.Root() / "config" / "shell.json", shellJson);
    }

    PlatformRunResult Run(const std::string& body, const std::string& profile,
                          const std::string& platform = "android", int frames = 2000,
                          bool testDevice = true) const {
        package_.Script("Main.lua",
                        std::string(kPlatformPrelude) + "\nfunction Body()\n" + body + "\nend\n");
        const auto profileFile = package_.Dir() / "device.json";
        const auto journalFile = package_.Dir() / "journal.jsonl";
        testsupport::WriteFile(profileFile, profile);
        std::filesystem::remove(journalFile);
        PlatformRunResult r;
        r.process = package_.Run(frames,
                                 {"--device", profileFile.string(), "--device-journal",
                                  journalFile.string(), "--platform", platform},
                                 testDevice);
        std::error_code ec;
        if (std::filesystem::exists(journalFile, ec)) {
            const std::string text = testsupport::ReadFile(journalFile);
            std::string::size_type start = 0;
            while (start < text.size()) {
                auto end = text.find('\n', start);
                if (end == std::string::npos) end = text.size();
                auto parsed = base::ParseJson(text.substr(start, end - start));
                if (parsed) r.journal.push_back(std::move(parsed.value));
                start = end + 1;
            }
        }
        const auto logFile = package_.Home() / "logs" / "brakmor.log";
        if (std::filesystem::exists(logFile, ec)) r.log = testsupport::ReadFile(logFile);
        return r;
    }

  private:
    ScriptPackage package_;
};

}  // namespace e2e
