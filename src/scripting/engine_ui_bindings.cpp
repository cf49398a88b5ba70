/*
 * Exposes the engine's input, pointer events, canvases, graphics and UI assets to Lua through the
 * bridge. The Register functions take the Lua state and set up plain classes and enum tables,
 * while the Bind functions add members to a component class they are handed. AddEngineUIClasses
 * gives them to the ClassTable, which is the single way in from outside. Input is looked up from
 * the current app on each call, and the other members work on the object the script passes or go
 * straight to an engine static. Small lambdas sit where a C++ shape does not suit a script, such
 * as handles, out parameters, unsigned sizes and the camera interface.
 */
#include "scripting/engine_ui_bindings.h"

#include <optional>
#include <string>
#include <tuple>

#include "bridge/bridge.h"
#include "core/class_table_lua.h"
#include "engine/app.h"
#include "engine/assets/template_asset.h"
#include "engine/input.h"
#include "engine/material.h"
#include "engine/rect_transform.h"
#include "engine/sprite.h"
#include "engine/sprite_atlas.h"
#include "engine/texture2d.h"
#include "engine/ui/base_raycaster.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/polygon_collider_2d.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace shell {
namespace {

using namespace engine;

// Looks up the current app's input afresh at each call, so the bindings can be registered before
// an app exists and never hold a pointer to one that has been replaced. Gives null when no app is
// current, and every caller has to test for that before using it.
Input* CurrentInput() {
    App* app = App::Current();
    return app ? &app->Input() : nullptr;
}

// Sets up Vector4 and the asset classes. Each class here comes after the one it names in Base, so
// keep Asset ahead of the types built on it. Object, the base of Asset, is not registered in this
// function and has to come from elsewhere.
void RegisterAssetsLua(bridge::LuaState& lua) {
    bridge::Class<Vector4>(lua, "Vector4")
        .Static("new",
                [](std::optional<float> x, std::optional<float> y, std::optional<float> z,
                   std::optional<float> w) {
                    // Components left out count as 0, so Vector4.new(1, 2) gives (1, 2, 0, 0).
                    return Vector4{x.value_or(0), y.value_or(0), z.value_or(0), w.value_or(0)};
                })
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .Method("Equals", [](const Vector4& a, const Vector4& b) { return a == b; });
    // Asset adds no members of its own; it stands as the shared base through which textures,
    // sprites, atlases and templates lead back to Object.
    bridge::Class<Asset>(lua, "Asset").Base<Object>();
    // What a load of type GameObject answers; Object.Instantiate makes its objects.
    bridge::Class<TemplateAsset>(lua, "TemplateAsset").Base<Asset>();
    bridge::Class<Texture2D>(lua, "Texture2D")
        .Base<Asset>()
        .Property("width", &Texture2D::Width)
        .Property("height", &Texture2D::Height);
    bridge::Class<Sprite>(lua, "Sprite")
        .Base<Asset>()
        .Property("rect", [](const Sprite& s) { return s.GetRect(); })
        .Property("pivot", &Sprite::Pivot)
        .Property("border",
                  [](const Sprite& s) {
                      const SpriteBorder& b = s.Border();
                      // A border crosses as one Vector4 in the order left, bottom, right, top, so
                      // x is left and w is top. Borders of left 4, bottom 6, right 8 and top 10
                      // read as (4, 6, 8, 10). Changing the order here would silently swap sides
                      // for scripts that read the components.
                      return Vector4{b.left, b.bottom, b.right, b.top};
                  })
        .Property("pixelsPerUnit", &Sprite::PixelsPerUnit)
        .Property("texture", &Sprite::GetTexture);
    bridge::Class<SpriteAtlas>(lua, "SpriteAtlas")
        .Base<Asset>()
        .Method("GetSprite",
                [](const SpriteAtlas& a, std::string_view n) { return a.GetSprite(n); })
        .Method("GetSprites", &SpriteAtlas::GetSprites)
        .Property("spriteCount", &SpriteAtlas::SpriteCount)
        .Property("texture", &SpriteAtlas::GetTexture);
}

// Sets up the KeyCode table and the Input table. With no current app nothing here raises an error:
// the vectors come back as defaults and the tests answer false.
void RegisterInputLua(bridge::LuaState& lua) {
    bridge::EnumTable<KeyCode>(lua, "KeyCode")
        .Value("None", KeyCode::None)
        .Value("Backspace", KeyCode::Backspace)
        .Value("Tab", KeyCode::Tab)
        .Value("Return", KeyCode::Return)
        .Value("Escape", KeyCode::Escape)
        .Value("Space", KeyCode::Space)
        .Value("Menu", KeyCode::Menu);
    // An empty tag type, there only so that the bridge has a C++ type to attach the name Input to.
    // The table holds static members alone, so no object of this type is needed and the engine's
    // own Input is not handed to scripts.
    struct InputFace {};
    // A key by its number (KeyCode) or its name ("back", "escape", "return" ...).
    auto byCode = [](bool (Input::*probe)(KeyCode) const) {
        // Captures the pointer to the engine method, not the input object, so one factory serves
        // GetKeyDown, GetKey and GetKeyUp and the app is still looked up on each call.
        return [probe](int code) {
            Input* in = CurrentInput();
            // The number is cast without being compared with the KeyCode table, so codes that have
            // no name there are passed on to the engine as well. The null test must stay first,
            // since the probe is called through the pointer.
            return in && (in->*probe)(static_cast<KeyCode>(code));
        };
    };
    // The counterpart of byCode for names. Each key function is registered twice under the same
    // Lua name, once with an int and once with a string parameter, so the type of the script's
    // argument decides which one applies.
    auto byName = [](bool (Input::*probe)(KeyCode) const) {
        return [probe](std::string_view name) {
            Input* in = CurrentInput();
            // The name is parsed again on every call. One that ParseKey does not know gives an
            // empty optional, and the function then answers false, which a script cannot tell from
            // a key that is not pressed.
            std::optional<KeyCode> code = Input::ParseKey(name);
            return in && code && (in->*probe)(*code);
        };
    };
    bridge::Class<InputFace>(lua, "Input")
        .StaticProperty("mousePosition",
                        [] {
                            Input* in = CurrentInput();
                            Vector2 p = in ? in->MousePosition() : Vector2{};
                            // Scripts get the position as a Vector3 with z fixed at 0: a pointer
                            // at (120, 45) reads as (120, 45, 0).
                            return Vector3{p.x, p.y, 0};
                        })
        .StaticProperty("mouseScrollDelta",
                        [] {
                            Input* in = CurrentInput();
                            return in ? in->MouseScrollDelta() : Vector2{};
                        })
        .StaticProperty("mousePresent",
                        [] {
                            Input* in = CurrentInput();
                            return in && in->MousePresent();
                        })
        .StaticProperty("anyKeyDown",
                        [] {
                            Input* in = CurrentInput();
                            return in && in->AnyKeyDown();
                        })
        .Static("GetMouseButtonDown",
                [](int button) {
                    Input* in = CurrentInput();
                    // The engine method takes no button number, so only button 0 is passed on.
                    // GetMouseButtonDown(1) is false whatever the pointer does, and the same holds
                    // for the two functions below.
                    return button == 0 && in && in->GetMouseButtonDown();
                })
        .Static("GetMouseButton",
                [](int button) {
                    Input* in = CurrentInput();
                    return button == 0 && in && in->GetMouseButton();
                })
        .Static("GetMouseButtonUp",
                [](int button) {
                    Input* in = CurrentInput();
                    return button == 0 && in && in->GetMouseButtonUp();
                })
        .Static("GetKeyDown", byCode(&Input::GetKeyDown))
        .Static("GetKeyDown", byName(&Input::GetKeyDown))
        .Static("GetKey", byCode(&Input::GetKey))
        .Static("GetKey", byName(&Input::GetKey))
        .Static("GetKeyUp", byCode(&Input::GetKeyUp))
        .Static("GetKeyUp", byName(&Input::GetKeyUp));
}

// Sets up the data scripts see while handling pointer events, and the utilities that turn screen
// points into rectangle or world points.
void RegisterEventDataLua(bridge::LuaState& lua) {
    // The module is held as a handle, so its getter resolves it at the moment of reading instead
    // of exposing the handle itself.
    bridge::Class<RaycastResult>(lua, "RaycastResult")
        .Property("gameObject", &RaycastResult::GameObject)
        .Property("module", [](const RaycastResult& r) { return r.module.Get(); })
        .Property("isValid", &RaycastResult::IsValid)
        .Field("distance", &RaycastResult::distance)
        .Field("index", &RaycastResult::index)
        .Field("depth", &RaycastResult::depth)
        .Field("sortingOrder", &RaycastResult::sortingOrder)
        .Field("worldPosition", &RaycastResult::worldPosition)
        .Field("screenPosition", &RaycastResult::screenPosition);
    using P = PointerEventData;
    // Builds a getter for one handle member of the event data. The handle is resolved on every
    // read, and Get can give null, so scripts must expect these properties to be empty.
    auto obj = [](Handle<SceneObject> P::*m) { return [m](const P& p) { return (p.*m).Get(); }; };
    // The object properties have getters and no setters. The two raycast properties return copies,
    // so a script that changes such a result does not change the event. Event cameras are
    // cross-cast from the engine's camera interface to Behaviour, and the result is null when
    // there is no camera or it is not a Behaviour.
    bridge::Class<P>(lua, "PointerEventData")
        .Field("position", &P::position)
        .Field("delta", &P::delta)
        .Field("pressPosition", &P::pressPosition)
        .Field("scrollDelta", &P::scrollDelta)
        .Field("clickCount", &P::clickCount)
        .Field("clickTime", &P::clickTime)
        .Field("eligibleForClick", &P::eligibleForClick)
        .Field("dragging", &P::dragging)
        .Field("useDragThreshold", &P::useDragThreshold)
        .Field("used", &P::used)
        .Property("pointerEnter", obj(&P::pointerEnter))
        .Property("pointerPress", obj(&P::pointerPress))
        .Property("lastPress", obj(&P::lastPress))
        .Property("rawPointerPress", obj(&P::rawPointerPress))
        .Property("pointerDrag", obj(&P::pointerDrag))
        .Property("selectedObject", obj(&P::selectedObject))
        .Property("pointerCurrentRaycast", [](const P& p) { return p.pointerCurrentRaycast; })
        .Property("pointerPressRaycast", [](const P& p) { return p.pointerPressRaycast; })
        .Property("hovered",
                  [](const P& p) {
                      // Builds a new list on each read and leaves out handles that no longer
                      // resolve. With three handles and the middle one empty, the script gets two
                      // objects, so positions in this list need not match those in the engine's
                      // own.
                      std::vector<SceneObject*> out;
                      for (const auto& h : p.hovered)
                          if (h.Get()) out.push_back(h.Get());
                      return out;
                  })
        .Property("pressEventCamera",
                  [](const P& p) { return dynamic_cast<Behaviour*>(p.pressEventCamera()); })
        .Property("enterEventCamera",
                  [](const P& p) { return dynamic_cast<Behaviour*>(p.enterEventCamera()); })
        .Method("IsPointerMoving", &P::IsPointerMoving)
        .Method("IsScrolling", &P::IsScrolling)
        .Method("Use", &P::Use);

    // Cameras come in as Behaviour and are cast back to EventCamera, the reverse of the event
    // data's camera properties. A null camera, or a Behaviour that is not an EventCamera, reaches
    // the engine as null and raises no error here.
    bridge::Class<RectTransformUtility>(lua, "RectTransformUtility")
        .Static("ScreenPointToLocalPointInRectangle",
                [](const RectTransform& rect, Vector2 screen, Behaviour* camera) {
                    Vector2 local;
                    bool ok = RectTransformUtility::ScreenPointToLocalPointInRectangle(
                        rect, screen, dynamic_cast<EventCamera*>(camera), local);
                    // The engine writes the point through an out parameter, which Lua has no match
                    // for, so success and point travel back together, the flag first. Scripts rely
                    // on that order.
                    return std::make_tuple(ok, local);
                })
        .Static("ScreenPointToWorldPointInRectangle",
                [](const RectTransform& rect, Vector2 screen, Behaviour* camera) {
                    Vector3 world;
                    bool ok = RectTransformUtility::ScreenPointToWorldPointInRectangle(
                        rect, screen, dynamic_cast<EventCamera*>(camera), world);
                    // Same order as the local version, with a Vector3 as the second value.
                    return std::make_tuple(ok, world);
                })
        .Static("RectangleContainsScreenPoint",
                [](const RectTransform& rect, Vector2 screen, Behaviour* camera) {
                    return RectTransformUtility::RectangleContainsScreenPoint(
                        rect, screen, dynamic_cast<EventCamera*>(camera));
                })
        .Static("WorldToScreenPoint", [](Behaviour* camera, Vector3 world) {
            return RectTransformUtility::WorldToScreenPoint(dynamic_cast<EventCamera*>(camera),
                                                            world);
        });
}

// Adds the members for finding the current event system, selecting objects and casting rays by
// hand. The selection is read through a property without a setter and changed through
// SetSelectedGameObject.
void BindEventSystemMembers(bridge::Class<EventSystem>& c) {
    c.StaticProperty("current", &EventSystem::current)
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
        .Property("alreadySelecting", &EventSystem::alreadySelecting)
        .Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject)
        .Method("IsPointerOverGameObject", &EventSystem::IsPointerOverGameObject)
        .Property("pointerEventData", [](const EventSystem& e) { return e.pointerEventData(); })
        .Method("RaycastAll", [](const EventSystem& e, const PointerEventData& data) {
            // The engine fills a vector given by the caller. Here it is a fresh local one, so
            // results of an earlier call never mix in, and the script receives the hits as the
            // return value in the order the engine left them.
            std::vector<RaycastResult> hits;
            e.RaycastAll(data, hits);
            return hits;
        });
}

// RenderMode is attached to the Canvas class binding, unlike FontStyle or TextAnchor, which are
// registered directly on the Lua state.
void BindCanvasMembers(bridge::Class<Canvas>& c) {
    c.Property("isRootCanvas", &Canvas::isRootCanvas)
        .Property("rootCanvas", &Canvas::rootCanvas)
        .Property("renderOrder", &Canvas::renderOrder)
        .Static("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases)
        .Enum<RenderMode>("RenderMode", {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                                         {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                                         {"WorldSpace", RenderMode::WorldSpace}});
}

// Both enums belong to the scaler's class binding. A value added to either engine enum has no name
// in Lua until it is listed here.
void BindCanvasScalerMembers(bridge::Class<CanvasScaler>& c) {
    c.Method("UpdateScale", &CanvasScaler::UpdateScale)
        .Enum<ScaleMode>("ScaleMode", {{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                                       {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}})
        .Enum<ScreenMatchMode>("ScreenMatchMode",
                               {{"MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight},
                                {"Expand", ScreenMatchMode::Expand},
                                {"Shrink", ScreenMatchMode::Shrink}});
}

// materialCount is the one property in these bindings that passes a setter along with its getter.
// Colour and alpha are exposed as Get and Set methods instead, so scripts call them and do not
// assign.
void BindCanvasRendererMembers(bridge::Class<CanvasRenderer>& c) {
    c.Method("Clear", &CanvasRenderer::Clear)
        .Method("GetColor", &CanvasRenderer::GetColor)
        .Method("SetColor", &CanvasRenderer::SetColor)
        .Method("GetAlpha", &CanvasRenderer::GetAlpha)
        .Method("SetAlpha", &CanvasRenderer::SetAlpha)
        .Property("materialCount", &CanvasRenderer::materialCount,
                  &CanvasRenderer::SetMaterialCount)
        .Property("absoluteDepth", &CanvasRenderer::absoluteDepth)
        .Property("vertexCount",
                  [](const CanvasRenderer& r) { return static_cast<int>(r.Vertices().size()); });
}

// The properties here have getters only; scripts affect a graphic through the methods, which go
// directly to the engine's own.
void BindGraphicMembers(bridge::Class<Graphic>& c) {
    c.Property("canvas", &Graphic::canvas)
        .Property("canvasRenderer", &Graphic::canvasRenderer)
        .Property("rectTransform", &Graphic::rectTransform)
        .Property("depth", &Graphic::depth)
        .Property("mainTexture", &Graphic::mainTexture)
        .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
        .Method("SetMaterialDirty", &Graphic::SetMaterialDirty)
        .Method("SetAllDirty", &Graphic::SetAllDirty)
        .Method("Rebuild", &Graphic::Rebuild)
        .Method("SetNativeSize", &Graphic::SetNativeSize);
}

// Type is nested in Image in C++ while FillMethod stands alone in the engine namespace, yet
// scripts find both on the Image class.
void BindImageMembers(bridge::Class<Image>& c) {
    c.Property("pixelsPerUnit", &Image::pixelsPerUnit)
        .Enum<Image::Type>("Type", {{"Simple", Image::Type::Simple},
                                    {"Sliced", Image::Type::Sliced},
                                    {"Tiled", Image::Type::Tiled},
                                    {"Filled", Image::Type::Filled}})
        .Enum<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal},
                                         {"Vertical", FillMethod::Vertical},
                                         {"Radial90", FillMethod::Radial90},
                                         {"Radial180", FillMethod::Radial180},
                                         {"Radial360", FillMethod::Radial360}});
}

// Registers the enums for text on the Lua state itself, which is why this is a Register function
// handed over with Script and not part of BindTextMembers.
void RegisterTextEnumsLua(bridge::LuaState& lua) {
    bridge::EnumTable<FontStyle>(lua, "FontStyle")
        .Value("Normal", FontStyle::Normal)
        .Value("Bold", FontStyle::Bold)
        .Value("Italic", FontStyle::Italic)
        .Value("BoldAndItalic", FontStyle::BoldAndItalic);
    // Each name takes its value from the engine's enumerator and not from its place in the list,
    // so reordering these lines changes nothing for scripts.
    bridge::EnumTable<TextAnchor>(lua, "TextAnchor")
        .Value("UpperLeft", TextAnchor::UpperLeft)
        .Value("UpperCenter", TextAnchor::UpperCenter)
        .Value("UpperRight", TextAnchor::UpperRight)
        .Value("MiddleLeft", TextAnchor::MiddleLeft)
        .Value("MiddleCenter", TextAnchor::MiddleCenter)
        .Value("MiddleRight", TextAnchor::MiddleRight)
        .Value("LowerLeft", TextAnchor::LowerLeft)
        .Value("LowerCenter", TextAnchor::LowerCenter)
        .Value("LowerRight", TextAnchor::LowerRight);
    bridge::EnumTable<HorizontalWrapMode>(lua, "HorizontalWrapMode")
        .Value("Wrap", HorizontalWrapMode::Wrap)
        .Value("Overflow", HorizontalWrapMode::Overflow);
    // Both wrap enums have an Overflow, but they are separate C++ types with separate tables, so
    // neither value should be assumed to stand in for the other.
    bridge::EnumTable<VerticalWrapMode>(lua, "VerticalWrapMode")
        .Value("Truncate", VerticalWrapMode::Truncate)
        .Value("Overflow", VerticalWrapMode::Overflow);
}

// The size is asked of the Text on each read and cannot be assigned through this property.
void BindTextMembers(bridge::Class<Text>& c) {
    c.Property("fittedFontSize", &Text::FittedFontSize);
}

// isDragging only reports; StopMovement is the call here that acts on the scroll rect.
void BindScrollRectMembers(bridge::Class<ScrollRect>& c) {
    c.Method("StopMovement", &ScrollRect::StopMovement)
        .Property("isDragging", &ScrollRect::IsDragging)
        .Enum<ScrollRect::MovementType>("MovementType",
                                        {{"Unrestricted", ScrollRect::MovementType::Unrestricted},
                                         {"Elastic", ScrollRect::MovementType::Elastic},
                                         {"Clamped", ScrollRect::MovementType::Clamped}});
}

// The count is taken from the points vector on each read and cast from its unsigned size to int; a
// collider without points gives 0.
void BindPolygonCollider2DMembers(bridge::Class<PolygonCollider2D>& c) {
    c.Method("OverlapPoint", &PolygonCollider2D::OverlapPoint)
        .Property("pointCount",
                  [](const PolygonCollider2D& p) { return static_cast<int>(p.points.size()); });
}

// The rectangle is computed or fetched by the engine at each read, with no setter for scripts.
void BindRectMask2DMembers(bridge::Class<RectMask2D>& c) {
    c.Property("screenRect", &RectMask2D::ScreenRect);
}

}  // namespace

// Hands the table function pointers, so the binders must keep the exact signatures used above: a
// LuaState for Script, the matching bridge::Class for Component. BaseRaycaster, GraphicRaycaster
// and BaseMeshEffect pass no binder because this code adds no members to them. A new component
// needs a line here as well as its Bind function. The general BaseRaycaster and Graphic are listed
// ahead of GraphicRaycaster, Image and Text; keep to that order when adding types.
void AddEngineUIClasses(ClassTable& t) {
    t.Script(&RegisterAssetsLua)
        .Script(&RegisterInputLua)
        .Script(&RegisterEventDataLua)
        .Script(&RegisterTextEnumsLua)
        .Component<BaseRaycaster>()
        .Component<EventSystem>(&BindEventSystemMembers)
        .Component<GraphicRaycaster>()
        .Component<Canvas>(&BindCanvasMembers)
        .Component<CanvasScaler>(&BindCanvasScalerMembers)
        .Component<CanvasRenderer>(&BindCanvasRendererMembers)
        .Component<Graphic>(&BindGraphicMembers)
        .Component<BaseMeshEffect>()
        .Component<Image>(&BindImageMembers)
        .Component<Text>(&BindTextMembers)
        .Component<RectMask2D>(&BindRectMask2DMembers)
        .Component<ScrollRect>(&BindScrollRectMembers)
        .Component<PolygonCollider2D>(&BindPolygonCollider2DMembers);
}

}  // namespace shell
