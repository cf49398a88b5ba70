#pragma once
// The version manager (registry name "Versionmanager"). It does nothing until the update
// procedure calls it; the check itself takes the resources as current and goes on to
// "ProcInit". The file-name helpers are the ones the scripts use.

#include <string>

#include "core/manager.h"
#include "engine/routine.h"

namespace shell {

class VersionManager : public Manager {
public:
    static constexpr const char* VERSION_FILE = "version.txt";
    static constexpr const char* VERSION_INFO_FILE = "versioninfo.txt";

    // The raw text of the last server-list answer, kept for the scripts.
    static inline std::string loadServerListResponse;

    bool isUpdateVersion() const { return true; }

    // The whole check; ends by switching to "ProcInit".
    engine::Routine StartUpdateVersion();
    // Whether the client build may run at all.
    static engine::RoutineOf<bool> RequestCurClientVersion();
    // Whether the resources are current.
    engine::RoutineOf<bool> UpdateVersion();

    // "res/version.txt".
    static std::string GetVersionTextPath();
    // "{local}to{new}.zip".
    std::string GetPatchFile(int localVersion, int newVersion) const;
    // "full{new}.zip".
    std::string GetFullFile(int newVersion) const;
    std::string GetDecivePath() const { return "Android/"; }
};

}  // namespace shell
