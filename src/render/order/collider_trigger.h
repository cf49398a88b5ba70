#pragma once
// Tells the scripts when a collider enters the trigger on its object: a log line naming the
// collider, then the callback.

#include <functional>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/physics.h"

namespace shell {

class ColliderTrigger : public engine::Behaviour, public engine::TriggerListener {
  public:
    static constexpr const char* kLogPrefix = "ColliderTrigger: entered by ";

    std::function<void()> callback;

    void OnTriggerEnter(engine::Collider& other) override;

    template <class D>
    static void Describe(D& d) {
        d.Name("ColliderTrigger").Base(engine::kClass<engine::Behaviour>);
        d.Field("callback", &ColliderTrigger::callback, engine::kScriptOnly);
    }
};

}  // namespace shell
