#pragma once
// An open scene: a name and its root objects in sibling order. The scene manager owns scenes;
// the world owns the objects.

#include <string>
#include <vector>

namespace engine {

class SceneObject;

class Scene {
  public:
    Scene(int handle, std::string name, std::string source, bool persistent)
        : handle_(handle),
          name_(std::move(name)),
          source_(std::move(source)),
          persistent_(persistent) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int Handle() const { return handle_; }
    const std::string& Name() const { return name_; }
    // Where the scene was read from (a file name for error lines); empty for made ones.
    const std::string& Source() const { return source_; }
    // The scene of objects kept across loads ("DontDestroyOnLoad").
    bool IsPersistent() const { return persistent_; }
    bool IsLoaded() const { return loaded_; }

    const std::vector<SceneObject*>& RootObjects() const { return roots_; }
    std::size_t RootCount() const { return roots_.size(); }

  private:
    friend class SceneManager;
    friend class ObjectLifecycle;
    friend class Transform;

    void AddRoot(SceneObject* o, std::size_t index = SIZE_MAX);
    void RemoveRoot(SceneObject* o);

    int handle_;
    std::string name_;
    std::string source_;
    bool persistent_;
    bool loaded_ = true;
    std::vector<SceneObject*> roots_;
};

}  // namespace engine
