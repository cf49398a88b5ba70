#pragma once
// The common shape of every load (a bundle, or one asset out of a bundle): what was asked for,
// where it is read from, and how far it has come. Callers never hold a task directly but a
// LoadTaskR handle on it.

#include <string>
#include <string_view>

#include "engine/asset.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "resources/load_source.h"

namespace shell {

class LoadTask {
  public:
    virtual ~LoadTask() = default;

    // The loaded bundle or asset; null until loaded, when loading failed, or once it was unloaded.
    engine::Handle<engine::Object> resource;
    // The asset type asked for (asset tasks only).
    engine::AssetType resourceType = engine::AssetType::Any;
    // The bundle path relative to the resource folder, with the bundle suffix.
    std::string path;
    LoadSource source = LoadSource::Auto;

    virtual float progress() const = 0;
    // Empty when there is none.
    virtual std::string error() const = 0;
    virtual bool isDone() const = 0;
    // The per-frame step.
    virtual void Update() {}
    // Drops what the task holds.
    virtual void Destroy() { resource = {}; }

    // Same source, and the same path ignoring letter case and the kind of slash.
    bool PathEquals(std::string_view otherPath, LoadSource otherSource) const;

  protected:
    // Called once when the task completes.
    virtual void OnFinish() {}
};

}  // namespace shell
