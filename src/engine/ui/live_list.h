#pragma once
// The enabled components of one kind in a world (event systems, raycasters, canvases), kept as
// a world service: components join on enable and leave on disable, so the list never holds a
// destroyed one.

#include <algorithm>
#include <vector>

#include "engine/object_lifecycle.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace engine {

template <class T>
class LiveList {
  public:
    void Add(T* item) {
        if (std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
    }
    void Remove(T* item) { std::erase(items_, item); }
    const std::vector<T*>& Items() const { return items_; }

    // The list of `component`'s world.
    static LiveList& Of(const Component& component) {
        return component.Owner().Lifecycle().template Service<LiveList>();
    }
    // The list of the current runtime's world; empty without a runtime.
    static const std::vector<T*>& Current() {
        static const std::vector<T*> kNone;
        Runtime* rt = Runtime::Current();
        return rt ? rt->Lifecycle().template Service<LiveList>().Items() : kNone;
    }

  private:
    std::vector<T*> items_;
};

}  // namespace engine
