/*
 * Assembles a small UI scene in the constructor and offers factories that add panels and widgets
 * to it. Each object comes from Under, which parents and places it; Panel and Sprite add their
 * component on top, and Hittable extends Sprite. The class owns the texture and the atlas and
 * hands them out as raw pointers, so what uses them depends on this world staying alive. Draw runs
 * the scene and returns what it would paint.
 */
#pragma once
// A toolkit screen for tests: a UI root fitted so one UI unit is one pixel of a 64 × 32 screen
// (its centre at the origin), a UI camera, a 4 × 4 atlas ("frame": the whole texture with a
// one-pixel border; "plain": the same without), and helpers to place panels and widgets.

#include <memory>
#include <string>

#include "engine/draw_list.h"
#include "engine/scene_object.h"
#include "engine/sprite.h"
#include "engine/sprite_atlas.h"
#include "engine/texture2d.h"
#include "engine/transform.h"
#include "engine/ui/ui_test_world.h"
#include "toolkit/box_collider.h"
#include "toolkit/toolkit_components.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_root.h"
#include "toolkit/ui_sprite.h"
#include "toolkit/ui_widget.h"

namespace toolkittest {

using engine::SceneObject;
using engine::Vector3;

class ToolkitWorld {
  public:
    explicit ToolkitWorld(int width = 64, int height = 32, double dt = 0.1)
        : world_(width, height, dt) {
        toolkit::ToolkitComponents::Register();
        root_ = SceneObject::Create("UI Root");
        auto* r = root_->AddComponent<toolkit::UIRoot>();
        // Matching the manual height to the screen height gives the one-to-one scale: 32 units
        // over 32 pixels by default, 64 over 64 for a taller world. The fields are set directly,
        // so UpdateScale is called to apply them.
        r->manualHeight = height;
        r->fitHeight = true;
        r->fitWidth = false;
        r->UpdateScale();
        SceneObject* cam = Under("Camera", root_);
        camera_ = cam->AddComponent<toolkit::UICamera>();
        texture_ = std::make_unique<engine::Texture2D>("atlas", 4, 4);
        atlas_ = std::make_unique<engine::SpriteAtlas>("ui");
        atlas_->SetTexture(texture_.get());
        atlas_->AddSprite(std::make_unique<engine::Sprite>("frame", engine::Rect{0, 0, 4, 4},
                                                           engine::Vector2{0.5f, 0.5f},
                                                           engine::SpriteBorder{1, 1, 1, 1}));
        atlas_->AddSprite(std::make_unique<engine::Sprite>("plain", engine::Rect{0, 0, 4, 4}));
    }

    uitest::UiWorld& ui() { return world_; }
    SceneObject* root() { return root_; }
    toolkit::UICamera* camera() { return camera_; }
    engine::SpriteAtlas* atlas() { return atlas_.get(); }
    engine::Texture2D* texture() { return texture_.get(); }

    // The parent must not be null. The position is set after parenting and is relative to the
    // parent: with no scale or rotation, {5, 0, 0} under a parent at x = 10 lands at x = 15.
    static SceneObject* Under(const char* name, SceneObject* parent, Vector3 at = {}) {
        SceneObject* o = SceneObject::Create(name);
        o->GetTransform().SetParent(&parent->GetTransform(), false);
        o->GetTransform().SetLocalPosition(at);
        return o;
    }
    toolkit::UIPanel* Panel(const char* name, SceneObject* parent = nullptr, int depth = 0) {
        // Only Panel falls back to the root; the widget helpers pass their parent straight to
        // Under.
        SceneObject* o = Under(name, parent ? parent : root_);
        auto* p = o->AddComponent<toolkit::UIPanel>();
        p->SetDepth(depth);
        return p;
    }
    toolkit::UISprite* Sprite(const char* name, SceneObject* parent, const char* spriteName, int w,
                              int h, Vector3 at = {}) {
        SceneObject* o = Under(name, parent, at);
        auto* s = o->AddComponent<toolkit::UISprite>();
        s->SetAtlas(atlas_.get());
        // The atlas built here knows "frame" and "plain".
        s->SetSpriteName(spriteName);
        s->SetDimensions(w, h);
        return s;
    }
    // A widget the pointer can hit: its box follows its size.
    toolkit::UIWidget* Hittable(const char* name, SceneObject* parent, int w, int h, Vector3 at) {
        toolkit::UISprite* s = Sprite(name, parent, "plain", w, h, at);
        s->Owner().AddComponent<toolkit::BoxCollider>();
        // The collider is added first, so there is a box to fit once resizing is switched on.
        s->SetAutoResizeBoxCollider(true);
        return s;
    }

    engine::DrawList Draw() {
        // Running the world before collecting lets the list reflect changes made since the last
        // frame. Each call therefore also moves the world on.
        world_.Frames();
        engine::DrawList out;
        world_.runtime().Drawing().Collect(out, {64, 32});
        return out;
    }

  private:
    uitest::UiWorld world_;
    SceneObject* root_ = nullptr;
    toolkit::UICamera* camera_ = nullptr;
    // Declared before the atlas that points at it, so it is destroyed after it.
    std::unique_ptr<engine::Texture2D> texture_;
    std::unique_ptr<engine::SpriteAtlas> atlas_;
};

}  // namespace toolkittest
