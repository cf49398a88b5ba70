/*
 * Describes the follow components to scripts and to the field table from one list: AddTo chains
 * the components and the record's binding onto a class table, and Register passes that same
 * function on, so a class added to AddTo reaches both.
 */
#include "bridge/bridge.h"
#include "core/class_table_lua.h"
#include "engine/ui/ui_components.h"
#include "toolkit/toolkit_components.h"
#include "ui/follow/follow_components.h"
#include "ui/follow/text_spacing.h"
#include "ui/follow/ui_follow_target.h"
#include "ui/follow/ui_polygon.h"

namespace shell {
namespace {

void RegisterTextSpacingLineLua(bridge::LuaState& lua) {
    using Line = TextSpacing::Line;
    // Lengths count characters, so new(18, 2) covers vertices 18 to 29 and has a VertexCount of
    // 12.
    bridge::Class<Line>(lua, "TextSpacing.Line")
        .Static("new", [](int start, int length) { return Line(start, length); })
        .Property("StartVertexIndex", &Line::StartVertexIndex)
        .Property("EndVertexIndex", &Line::EndVertexIndex)
        .Property("VertexCount", &Line::VertexCount);
}

void BindUIFollowTargetMembers(bridge::Class<UIFollowTarget>& c) {
    c.Property("isVisible", &UIFollowTarget::isVisible);
}

}  // namespace

void FollowComponents::AddTo(ClassTable& t) {
    t.Component<UIFollowTarget>(&BindUIFollowTargetMembers)
        .Component<UIPolygon>()
        .Component<TextSpacing>()
        .Script(&RegisterTextSpacingLineLua);
}

void FollowComponents::Register() {
    // The bases go in first: UIPolygon, for one, is described on top of engine::Image.
    engine::UIComponents::Register();
    toolkit::ToolkitComponents::Register();
    ClassTable::RegisterComponentsOf(&AddTo);
}

}  // namespace shell
