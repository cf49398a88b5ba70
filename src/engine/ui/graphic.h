#pragma once
// A canvas graphic: something that builds a mesh from its rectangle (images, texts), tinted by
// its colour, and can be hit by the pointer. It keeps its mesh in its canvas renderer and
// rebuilds it only when a setting or its rectangle changed; the mesh effects on its object
// (BaseMeshEffect) rewrite the vertices after every rebuild.
//
// Hit testing: a graphic with raycastTarget takes the pointer inside its rectangle, unless a
// raycast filter on it or an ancestor (a polygon hit area, a rectangle mask) says no.

#include <cstdint>
#include <utility>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/color.h"
#include "engine/handle.h"
#include "engine/rect.h"
#include "engine/ui/vertex_helper.h"
#include "engine/vector2.h"

namespace engine {

class Canvas;
class CanvasRenderer;
class EventCamera;
class Material;
class RectTransform;
class Texture2D;

// Components that decide whether a screen point counts as a hit (on the graphic's object or
// an ancestor).
class CanvasRaycastFilter {
  public:
    virtual ~CanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, EventCamera* eventCamera) const = 0;
};

class Graphic : public Behaviour {
  public:
    const Color& color() const { return color_; }
    void SetColor(const Color& c);
    bool raycastTarget = true;

    // The material drawn with (none: the canvas's default, plain texture × vertex colour).
    Material* material() const { return material_.Get(); }
    void SetMaterial(Material* m);
    // The texture the mesh samples; none draws white.
    virtual Texture2D* mainTexture() const;

    // The nearest enabled canvas above (or on) the object.
    Canvas* canvas() const;
    CanvasRenderer* canvasRenderer() const;
    RectTransform* rectTransform() const;
    // Its place in its canvas's drawing order in the last frame; -1 when not drawn.
    int depth() const { return depth_; }

    // Asks for a new mesh before the next drawing.
    void SetVerticesDirty();
    void SetMaterialDirty();
    void SetAllDirty();
    bool IsDirty() const { return dirty_; }
    // Builds the mesh now: OnPopulateMesh, then every active mesh effect, into the renderer.
    void Rebuild();
    // Rebuilds when a setting or the rectangle changed since the last build, or the graphic
    // finds its mesh out of date (the canvas calls this every frame); true when it rebuilt.
    bool RebuildIfNeeded();
    // How many times the mesh was built (for tests and measurements).
    std::uint64_t rebuildCount() const { return rebuilds_; }

    // Whether the screen point counts as a hit once it lies in the rectangle: asks the filters.
    virtual bool Raycast(Vector2 screenPoint, EventCamera* eventCamera) const;
    // Sizes the rectangle to the content's own size (images: the sprite's).
    virtual void SetNativeSize() {}

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("Graphic").Base(kClass<Behaviour>);
        d.Property(
            "color", [](const Graphic& g) { return g.color(); }, &Graphic::SetColor);
        d.Field("raycastTarget", &Graphic::raycastTarget);
    }

  protected:
    // Fills the mesh; the default is one quad over the rectangle in the graphic's colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // Whether the mesh must be built again for a reason of the graphic's own (a text whose
    // font atlas moved its glyphs); asked every frame.
    virtual bool MeshOutOfDate() const { return false; }

  private:
    friend class CanvasDrawing;
    Color color_{1, 1, 1, 1};
    Handle<Material> material_;
    bool dirty_ = true;
    std::uint64_t builtTransform_ = 0;
    Rect builtRect_;
    std::uint64_t rebuilds_ = 0;
    int depth_ = -1;
    // The canvas whose raycaster hits this graphic, as of the last frame.
    Handle<Canvas> raycastCanvas_;
};

// Getter and setter of a plain member for Describe lists, the setter marking the graphic for a
// rebuild: d.Property("alignment", FieldGetter(&Text::alignment),
// DirtyingSetter(&Text::alignment)).
template <class T, class M>
auto FieldGetter(M T::*member) {
    return [member](const T& t) { return t.*member; };
}
template <class T, class M>
auto DirtyingSetter(M T::*member) {
    return [member](T& t, M value) {
        t.*member = std::move(value);
        t.SetVerticesDirty();
    };
}

// A component that rewrites the mesh of the graphic on its object after every rebuild (a
// letter spacing, a shadow). Turning it on or off rebuilds the graphic.
class BaseMeshEffect : public Behaviour {
  public:
    virtual void ModifyMesh(VertexHelper& vh) = 0;
    Graphic* graphic() const;
    bool IsActive() const { return IsActiveAndEnabled(); }

    void OnEnable() override;
    void OnDisable() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("BaseMeshEffect").Base(kClass<Behaviour>);
    }
};

}  // namespace engine
