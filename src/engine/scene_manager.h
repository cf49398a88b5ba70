#pragma once
// The open scenes: loading by name, replacing the open scenes (Single) or added to them
// (Additive), at once or as a request that completes in a later frame; the persistent scene of
// objects kept across loads; lookups across all open scenes.
//
// Scene trees come from the registered sources. A name no source has is logged as an error
// and an empty scene of that name is loaded; so is a malformed scene, after its one error line
// naming the file and the fault — nothing of it is loaded.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async_operation.h"

namespace engine {

class Clock;
class Scene;
class SceneObject;
class SceneSource;
class ObjectLifecycle;

enum class LoadSceneMode { Single, Additive };

class SceneManager {
  public:
    using SceneLoadedListener = std::function<void(Scene&, LoadSceneMode)>;

    SceneManager(ObjectLifecycle& lifecycle, Clock& clock);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Where new root objects go.
    Scene& ActiveScene() { return *active_; }
    bool SetActiveScene(Scene& scene);
    // The scene named "DontDestroyOnLoad".
    Scene& PersistentScene() { return *persistent_; }

    // Open scenes (not counting the persistent one), in the order they were loaded.
    std::size_t SceneCount() const { return scenes_.size(); }
    Scene* GetSceneAt(std::size_t index) const;
    Scene* GetSceneByName(std::string_view name) const;
    // An empty scene, added to the open ones.
    Scene& CreateScene(std::string name);

    Scene& LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                   LoadSceneMode mode = LoadSceneMode::Single);
    // Destroys the scene's objects and closes it; the last open scene stays (false).
    bool UnloadScene(Scene& scene);
    bool UnloadScene(std::string_view name);

    int AddSource(std::shared_ptr<SceneSource> source);
    void RemoveSource(int id);

    int AddSceneLoadedListener(SceneLoadedListener listener);
    void RemoveSceneLoadedListener(int id);

    // Moves the object's root into the persistent scene.
    void DontDestroyOnLoad(SceneObject& object);

    // The first active object with this name (or '/'-path from a root) in the open scenes, then
    // the persistent one.
    SceneObject* FindObject(std::string_view nameOrPath) const;
    // Every live object of the open scenes and the persistent one, depth first in sibling order.
    void ForEachObject(bool includeInactive, const std::function<void(SceneObject&)>& fn) const;

    // The frame loop's step: advances the oldest asynchronous load.
    void ProcessAsyncLoads();
    // Destroys every object of every scene, the persistent one included (shutdown).
    void UnloadAll();

  private:
    struct Prepared;
    struct AsyncLoad;

    Prepared Prepare(std::string_view name);
    Scene& Activate(Prepared prepared, LoadSceneMode mode);
    void CloseScene(Scene& scene);
    std::vector<Scene*> AllScenes() const;

    ObjectLifecycle& lifecycle_;
    Clock& clock_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    int nextHandle_ = 1;
    std::vector<std::pair<int, std::shared_ptr<SceneSource>>> sources_;
    int nextSource_ = 1;
    std::vector<std::pair<int, SceneLoadedListener>> listeners_;
    int nextListener_ = 1;
    std::deque<std::unique_ptr<AsyncLoad>> async_;
};

}  // namespace engine
