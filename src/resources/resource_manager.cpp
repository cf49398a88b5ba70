#include "resources/resource_manager.h"

#include <memory>

#include "core/app_const.h"
#include "engine/async_operation.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "resources/load_manager.h"

namespace shell {

void ResourceManager::Initialize(const std::string& manifestName) {
    (void)manifestName;
}

void ResourceManager::Clear() {}

engine::Routine ResourceManager::LoadSceneAsync(std::string loadSceneName, bool isAdditive, bool loadSceneAsync) {
    engine::Runtime* runtime = engine::Runtime::Current();
    if (!runtime) co_return;
    const engine::LoadSceneMode mode = isAdditive ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single;
    if (!loadSceneAsync) {
        runtime->Scenes().LoadScene(loadSceneName, mode);
        co_return;
    }
    std::shared_ptr<engine::AsyncOperation> load = runtime->Scenes().LoadSceneAsync(loadSceneName, mode);
    co_await load;
}

bool ResourceManager::FileExists(std::string_view path, LoadSource source) const {
    return LoadManager::FileExists(std::string(path) + AppConst::ExtName, source);
}

std::int64_t ResourceManager::GetFileSize(std::string_view path, LoadSource source) const {
    return LoadManager::GetFileSize(path, source);
}

std::optional<base::Bytes> ResourceManager::LoadData(std::string_view path, LoadSource source) const {
    return LoadManager::LoadData(path, source);
}

std::string ResourceManager::LoadText(std::string_view path, LoadSource source, std::string_view encoding) const {
    return LoadManager::LoadText(path, source, encoding);
}

std::string ResourceManager::LoadText(std::string_view path) const {
    return LoadManager::LoadText(path, LoadSource::Auto);
}

}  // namespace shell
