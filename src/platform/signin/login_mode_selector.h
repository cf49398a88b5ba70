#pragma once
// A sign-in screen switch: shows the one-key sign-in view in place of the selector.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/scene_object.h"

namespace shell {

class LoginModeSelector : public engine::Behaviour {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("LoginModeSelector").Base(engine::kClass<engine::Behaviour>);
        d.Field("OneKeyLoginMode", &LoginModeSelector::OneKeyLoginMode);
    }

    void UseOneKeyLogin();

    engine::Handle<engine::SceneObject> OneKeyLoginMode;
};

}  // namespace shell
