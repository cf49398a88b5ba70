#pragma once
// The resource manager (registry name "ResourceManager"): the door through which the scripts
// and the procedures load scenes and files. Scenes load by name from the engine's scene
// sources (the package's built-in scenes); files go through the load-path resolver. Asset
// bundles are not loaded yet, so Initialize and Clear have nothing to reset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "core/manager.h"
#include "engine/routine.h"
#include "resources/load_source.h"

namespace shell {

class ResourceManager : public Manager {
public:
    // Resets the bundle cache and loads the manifest from the bundle `manifestName`.
    void Initialize(const std::string& manifestName);
    // Unloads every bundle with its assets and collects garbage.
    void Clear();

    // A routine that loads the scene `loadSceneName`, replacing the open scenes or, with
    // `isAdditive`, added to them; at once, or with `loadSceneAsync` through the engine's
    // asynchronous load, which the routine waits for.
    engine::Routine LoadSceneAsync(std::string loadSceneName, bool isAdditive, bool loadSceneAsync = false);

    // The file `path` with the bundle suffix appended.
    bool FileExists(std::string_view path, LoadSource source = LoadSource::Auto) const;
    std::int64_t GetFileSize(std::string_view path, LoadSource source = LoadSource::Auto) const;
    std::optional<base::Bytes> LoadData(std::string_view path, LoadSource source = LoadSource::Auto) const;
    std::string LoadText(std::string_view path, LoadSource source, std::string_view encoding = {}) const;
    std::string LoadText(std::string_view path) const;
};

}  // namespace shell
