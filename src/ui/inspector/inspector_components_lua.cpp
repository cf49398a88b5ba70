/*
 * Offers the hierarchy overlay to scripts and scenes; RefreshRoots is bound so that a script can
 * update the root list without waiting for the timed refresh.
 */
#include "bridge/bridge.h"
#include "core/class_table_lua.h"
#include "ui/inspector/hierarchy.h"
#include "ui/inspector/inspector_components.h"

namespace shell {
namespace {

void BindHierarchyMembers(bridge::Class<Hierarchy>& c) {
    c.Method("RefreshRoots", &Hierarchy::RefreshRoots);
}

}  // namespace

void InspectorComponents::AddTo(ClassTable& t) {
    t.Component<Hierarchy>(&BindHierarchyMembers);
}

void InspectorComponents::Register() {
    ClassTable::RegisterComponentsOf(&AddTo);
}

}  // namespace shell
