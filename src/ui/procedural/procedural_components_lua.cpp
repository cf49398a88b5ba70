/*
 * Lists seven widget components once, in AddTo, and uses that list both to fill a class table and
 * to register the components with the engine. Three widgets pass a function that binds extra
 * members; the others are added without one. Register hands AddTo itself to ClassTable, so a
 * widget added to the chain reaches both uses.
 */
#include "bridge/bridge.h"
#include "core/class_table_lua.h"
#include "engine/ui/ui_components.h"
#include "toolkit/toolkit_components.h"
#include "ui/procedural/procedural_components.h"
#include "ui/procedural/radar.h"
#include "ui/procedural/ui_line.h"
#include "ui/procedural/ui_mesh.h"
#include "ui/procedural/ui_piece_sprite.h"
#include "ui/procedural/ui_rotation.h"
#include "ui/procedural/ui_sprite_inherited.h"
#include "ui/procedural/ui_stretch.h"

namespace shell {
namespace {

void BindUISpriteInheritedMembers(bridge::Class<UISpriteInherited>& c) {
    // Both UVs get a getter and no setter here; the lambdas return copies, so changing a result
    // does not write to the sprite.
    c.Property("mOuterUV", [](const UISpriteInherited& s) {
         return s.mOuterUV;
     }).Property("mInnerUV", [](const UISpriteInherited& s) { return s.mInnerUV; });
}

void BindUIStretchMembers(bridge::Class<UIStretch>& c) {
    c.Method("calculate", &UIStretch::calculate);
}

void BindRadarMembers(bridge::Class<Radar>& c) {
    c.Method("SetVertices", &Radar::SetVertices).Method("SetVaule", &Radar::SetVaule);
}

}  // namespace

void ProceduralComponents::AddTo(ClassTable& t) {
    t.Component<UISpriteInherited>(&BindUISpriteInheritedMembers)
        .Component<UIPieceSprite>()
        .Component<UIMesh>()
        .Component<UILine>()
        .Component<UIRotation>()
        .Component<UIStretch>(&BindUIStretchMembers)
        .Component<Radar>(&BindRadarMembers);
}

void ProceduralComponents::Register() {
    engine::UIComponents::Register();
    toolkit::ToolkitComponents::Register();
    ClassTable::RegisterComponentsOf(&AddTo);
}

}  // namespace shell
