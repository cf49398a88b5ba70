#pragma once
// A canvas: the root of a screen of engine UI. Every canvas renderer below it is drawn in
// hierarchy order (a parent before its children, siblings in order), as one drawing unit;
// a nested canvas with overrideSorting starts a unit of its own. Units are drawn in ascending
// sortingOrder, ties in the order the root canvases were enabled (a nested unit after its
// root's), all of them at DrawSources::kCanvas (under the toolkit's panels).
//
// Render modes: ScreenSpaceOverlay lays the root canvas over the whole screen (one canvas unit
// is scaleFactor pixels, its origin at the screen's centre); ScreenSpaceCamera does the same
// planeDistance in front of worldCamera and draws through it (without a camera it acts as an
// overlay); WorldSpace leaves the canvas where it is and draws it through worldCamera, else
// with world x and y taken as screen pixels.

#include <cstdint>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace engine {

class EventCamera;
class Graphic;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // A component of the camera that draws the canvas (it must be an EventCamera).
    Handle<Behaviour> worldCamera;
    float planeDistance = 100;
    int sortingOrder = 0;
    // A nested canvas sorts by its own sortingOrder instead of drawing with its parent.
    bool overrideSorting = false;
    // Sprite pixels per canvas unit at scale 1.
    float referencePixelsPerUnit = 100;

    float scaleFactor() const { return scaleFactor_; }
    // Values at or below 0 are ignored.
    void SetScaleFactor(float scale);

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The camera the canvas is drawn through (null for overlays and without one).
    EventCamera* eventCamera() const;
    // The screen point of a world point as this canvas draws it.
    Vector2 WorldToScreen(const Vector3& world) const;
    // The canvas's place among all drawing units in the last frame (-1 before its first).
    int renderOrder() const { return renderOrder_; }
    // The graphics a raycaster on this canvas hits, in drawing order, as of the last update.
    const std::vector<Handle<Graphic>>& RaycastGraphics() const { return raycastGraphics_; }

    // Brings every canvas of the running world up to date now (meshes, order, clipping); the
    // frame loop does this in every LateUpdate, before drawing.
    static void ForceUpdateCanvases();

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("Canvas").Base(kClass<Behaviour>);
        d.Field("renderMode", &Canvas::renderMode);
        d.Field("worldCamera", &Canvas::worldCamera);
        d.Field("planeDistance", &Canvas::planeDistance);
        d.Field("sortingOrder", &Canvas::sortingOrder);
        d.Field("overrideSorting", &Canvas::overrideSorting);
        d.Field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit);
        d.Property("scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor);
    }

  private:
    friend class CanvasDrawing;
    // Lays a root canvas over the screen as its render mode says.
    void PlaceOnScreen();

    float scaleFactor_ = 1;
    int renderOrder_ = -1;
    std::vector<Handle<Graphic>> raycastGraphics_;
};

}  // namespace engine
