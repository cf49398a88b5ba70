#pragma once
// Counts a toolkit label's number to a target in steps: every `interval` seconds (scaled time)
// the shown value moves by an equal share of the distance, so the count takes `time`; each step
// may first call `action` and show its value `delay` seconds later. The component removes
// itself once the target is shown. A label text that is no integer is logged ("String could not
// be parsed.") and counted from 0, and the component goes at the end of the frame.

#include <functional>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "toolkit/ui_label.h"

namespace shell {

class SHTween : public engine::Behaviour {
  public:
    float time = 0;
    float interval = 0.05f;
    int number = 0;
    std::function<void()> action;
    float delay = 0;
    engine::Handle<toolkit::UILabel> text;

    // Adds an SHTween to an object active in the hierarchy and starts its count (nothing for an
    // inactive one); returns the new component or null.
    static SHTween* ScrollNumberTo(engine::SceneObject* go, int number, float time,
                                   float interval = 0.05f, std::function<void()> action = {},
                                   float delay = 0);
    // Stores the values, takes the label of `go` and starts the count when there is one.
    void SetScrollNumber(engine::SceneObject* go, int number, float time, float interval = 0.05f,
                         std::function<void()> action = {}, float delay = 0);

    template <class D>
    static void Describe(D& d) {
        d.Name("SHTween").Base(engine::kClass<engine::Behaviour>);
        d.Field("time", &SHTween::time);
        d.Field("interval", &SHTween::interval);
        d.Field("number", &SHTween::number);
        d.Field("action", &SHTween::action, engine::kScriptOnly);
        d.Field("delay", &SHTween::delay);
        d.Field("text", &SHTween::text);
    }

  private:
    engine::Routine Count();
    engine::Routine Show(int value);
    void CallAction();
};

}  // namespace shell
