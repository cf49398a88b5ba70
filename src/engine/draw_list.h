#pragma once
// What a frame shows, as the layers that draw hand it to the rasterizer: triangles in screen
// pixels with texture coordinates and vertex colours, grouped in draw calls in the order they
// are drawn (back to front), each with its texture, its material colour and the clip region of
// the panel it belongs to.
//
// Screen space: pixels, origin at the bottom-left corner of the screen, y up (as pointer
// positions are). Texture space: (0,0) is the bottom-left corner of the texture, (1,1) the
// top-right. A pixel's colour is texture sample × vertex colour × the call's colour, blended
// over what is below by its alpha ("source over").
//
// DrawSources is where the pictures of a frame come from: the 3D renderers, the canvases, the
// toolkit's panels each add a source; Collect asks them in ascending order (ties in the order
// they were added), so 3D comes first and the UI on top.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/color.h"
#include "engine/rect.h"
#include "engine/vector2.h"

namespace engine {

class Texture2D;

struct DrawVertex {
    Vector2 position;  // screen pixels
    Vector2 uv;        // texture coordinates
    Color color{1, 1, 1, 1};
};

struct ClipRegion {
    bool enabled = false;
    // Screen pixels: nothing outside is drawn.
    Rect rect;
    // A soft edge inside the rectangle, this many pixels wide on each axis, over which alpha
    // falls from 1 to 0 towards the edge; 0 is a hard edge.
    Vector2 softness;
};

struct DrawCall {
    const Texture2D* texture = nullptr;  // none: plain white
    Color color{1, 1, 1, 1};             // the material's colour and alpha
    std::vector<DrawVertex> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle, into `vertices`
    ClipRegion clip;
};

class DrawList {
  public:
    DrawCall& Add(DrawCall call = {}) {
        calls_.push_back(std::move(call));
        return calls_.back();
    }
    const std::vector<DrawCall>& Calls() const { return calls_; }
    bool Empty() const { return calls_.empty(); }
    void Clear() { calls_.clear(); }

  private:
    std::vector<DrawCall> calls_;
};

// The screen a frame is drawn for.
struct DrawTarget {
    int width = 0;
    int height = 0;
};

class DrawSources {
  public:
    using Source = std::function<void(DrawList&, const DrawTarget&)>;
    using Id = std::uint64_t;

    // The usual orders: 3D renderers, then canvases, then the toolkit's panels, then overlays
    // (the immediate-mode GUI).
    static constexpr int kWorld = 0;
    static constexpr int kCanvas = 100;
    static constexpr int kToolkit = 200;
    static constexpr int kOverlay = 300;

    Id Add(int order, Source source) {
        entries_.push_back({order, ++lastId_, std::move(source)});
        return lastId_;
    }
    void Remove(Id id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    // Every source's calls for one frame, lowest order first.
    void Collect(DrawList& out, const DrawTarget& target) const;

  private:
    struct Entry {
        int order;
        Id id;
        Source source;
    };
    std::vector<Entry> entries_;
    Id lastId_ = 0;
};

}  // namespace engine
