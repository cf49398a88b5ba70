/*
 * Ties a component to its owner, its registry entry and the routine scheduler. Type names and text
 * messages are resolved through the entry for the component's exact C++ type, while routines go to
 * the current runtime's scheduler. Without a current runtime, stopping does nothing and starting
 * is refused.
 */
#include "engine/component.h"

#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/routine_scheduler.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace engine {

namespace {
const std::string kNoName;
}

Component::~Component() = default;

Transform& Component::GetTransform() const {
    return owner_->GetTransform();
}

// Works without an owner too, which StartRoutineFrame needs when it logs a refusal for a component
// that has none.
const std::string& Component::Name() const {
    return owner_ ? owner_->Name() : kNoName;
}

std::string_view Component::TypeName() const {
    if (auto* cls = ComponentRegistry::Instance().ClassOf(*this)) return cls->Name();
    return "Component";
}

// StartRoutine has already released the frame, so a refusal must destroy it here or the
// coroutine's state would leak.
RoutineHandle Component::StartRoutineFrame(RoutineFrame frame) {
    Runtime* rt = Runtime::Current();
    if (!rt || !IsAlive() || dying_ || !owner_ || !owner_->ActiveInHierarchy()) {
        // The frame is dropped unstarted; an engine refuses routines on inactive objects too.
        if (frame.handle) frame.handle.destroy();
        Log::Error("Routine couldn't be started because the scene object '" + Name() +
                   "' is inactive or destroyed");
        return {};
    }
    return rt->Routines().Start(frame, this);
}

void Component::StopRoutine(const RoutineHandle& routine) {
    if (Runtime* rt = Runtime::Current()) rt->Routines().Stop(routine);
}

void Component::StopAllRoutines() {
    if (Runtime* rt = Runtime::Current()) rt->Routines().StopAllOf(this);
}

bool Component::ReceiveMessage(std::string_view method, const std::string& text) {
    const auto* cls = ComponentRegistry::Instance().ClassOf(*this);
    const auto* handler = cls ? cls->FindMessage(method) : nullptr;
    if (!handler) return false;
    (*handler)(*this, text);
    return true;
}

}  // namespace engine
