// The scripts' side of the UI: a script builds a toolkit scroll view with a clickable item, a
// canvas with an image and an event system, and a tween, through the Lua faces; the pointer
// then clicks and drags, and the script sees what happened.

#include <gtest/gtest.h>

#include <string>

#include "engine/scene_object.h"
#include "scripting/scripting_fixture.h"
#include "toolkit/toolkit_components.h"

namespace {

class UILuaFacesTest : public ::testing::Test {
  protected:
    UILuaFacesTest() {
        toolkit::ToolkitComponents::Register();
        // The pointer reaches the frames through the App.
        world.app().AttachTo(world.runtime());
    }
    scriptingtest::World world;
};

TEST_F(UILuaFacesTest, AScriptBuildsTheUIAndHearsThePointer) {
    bridge::LuaState& lua = world.StartLua();
    // The default screen is 1920 × 1080; the root shows it pixel for pixel.
    lua.DoString(R"(
        local root = GameObject.new("UI Root")
        root:AddComponent("UIRoot").manualHeight = 1080
        local cam = GameObject.new("Camera")
        cam.transform:SetParent(root.transform, false)
        cam:AddComponent("UICamera")
        local view = GameObject.new("View")
        view.transform:SetParent(root.transform, false)
        local panel = view:AddComponent("UIPanel")
        panel.clipping = UIDrawCall.Clipping.SoftClip
        panel.baseClipRegion = Vector4.new(0, 0, 200, 100)
        panel.clipSoftness = Vector2.new(0, 0)
        sv = view:AddComponent("UIScrollView")
        sv.movement = UIScrollView.Movement.Vertical
        sv.onDragFinished = function() finished = true end
        local item = GameObject.new("Item")
        item.transform:SetParent(view.transform, false)
        local sprite = item:AddComponent("UISprite")
        sprite.width = 200
        sprite.height = 300
        sprite.pivot = UIWidget.Pivot.Top
        item.transform.localPosition = Vector3.new(0, 50, 0)
        item:AddComponent("BoxCollider")
        sprite.autoResizeBoxCollider = true
        item:AddComponent("UIDragScrollView")
        clicks = 0
        UIEventListener.Get(item).onClick = function(go) clicks = clicks + 1; clicked = go.name end
        Tweens.To(function(v) tweened = v end, 0, 1, 0.3):SetEase(Ease.Linear)

        local canvasGo = GameObject.new("Canvas", "RectTransform")
        canvasGo:AddComponent("Canvas").sortingOrder = 2
        canvasGo:AddComponent("GraphicRaycaster")
        local image = GameObject.new("Image", "RectTransform")
        image.transform:SetParent(canvasGo.transform, false)
        local img = image:AddComponent("Image")
        img.type = Image.Type.Filled
        img.fillAmount = 3
        fill = img.fillAmount
        GameObject.new("EventSystem"):AddComponent("EventSystem")
        imageRect = image.transform
    )");
    world.Frames(1);
    engine::Input& in = world.app().Input();
    in.PressPointer({960, 540});
    in.ReleasePointer({960, 540});
    world.Frames(3);
    EXPECT_EQ(lua.Get<int>("clicks"), 1);
    EXPECT_EQ(lua.Get<std::string>("clicked"), "Item");
    EXPECT_EQ(lua.Get<double>("tweened"), 1.0);
    EXPECT_EQ(lua.Get<double>("fill"), 1.0);
    // A drag up by 60 pixels past the threshold of 10 scrolls 50, and is no click.
    in.PressPointer({960, 520});
    world.Frames(1);
    in.MovePointer({960, 530});
    world.Frames(1);
    in.MovePointer({960, 580});
    world.Frames(1);
    in.ReleasePointer({960, 580});
    world.Frames(1);
    lua.DoString(R"(
        y = sv.transform.localPosition.y
        current = EventSystem.current ~= nil
        inside = RectTransformUtility.RectangleContainsScreenPoint(imageRect, Vector2.new(960, 540), nil)
        mouse = Input.mousePosition.y
        over = UICamera.hoveredObject and UICamera.hoveredObject.name or ""
    )");
    EXPECT_EQ(lua.Get<int>("clicks"), 1);
    EXPECT_TRUE(lua.Get<bool>("finished"));
    EXPECT_GT(lua.Get<double>("y"), 49.0);
    EXPECT_TRUE(lua.Get<bool>("current"));
    EXPECT_TRUE(lua.Get<bool>("inside"));
    EXPECT_EQ(lua.Get<double>("mouse"), 580.0);
    EXPECT_EQ(lua.Get<std::string>("over"), "Item");
}

}  // namespace
