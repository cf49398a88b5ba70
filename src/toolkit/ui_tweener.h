#pragma once
// Toolkit tweens that live on an object and play while enabled: the factor runs from 0 to 1
// over `duration` after `delay` (eased by `method`), once, looping, or back and forth
// (PingPong); a forward play of Once ends at 1 (a reverse one at 0), switches itself off and
// runs onFinished. TweenColor tints the widget on its object from `from` to `to`.

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/color.h"
#include "toolkit/event_delegate.h"
#include "tween/ease.h"

namespace toolkit {

class UITweener : public engine::Behaviour {
  public:
    enum class Style { Once = 0, Loop = 1, PingPong = 2 };

    tween::Ease method = tween::Ease::Linear;
    Style style = Style::Once;
    float duration = 1;
    float delay = 0;
    bool ignoreTimeScale = true;
    std::vector<EventDelegate> onFinished;

    // 0 at the start, 1 at the end (before the ease).
    float tweenFactor() const { return factor_; }
    void SetTweenFactor(float f);
    bool forward() const { return forward_; }

    void Play(bool forward);
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    // Back to where a forward play starts (the end for a reverse one).
    void ResetToBeginning();
    // Shows the tween at a factor.
    void Sample(float factor, bool isFinished);

    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UITweener").Base(engine::kClass<engine::Behaviour>);
        d.Field("method", &UITweener::method);
        d.Field("style", &UITweener::style);
        d.Field("duration", &UITweener::duration);
        d.Field("delay", &UITweener::delay);
        d.Field("ignoreTimeScale", &UITweener::ignoreTimeScale);
        d.Field("onFinished", &UITweener::onFinished, engine::kScriptOnly);
        d.Property("tweenFactor", &UITweener::tweenFactor, &UITweener::SetTweenFactor);
    }

  protected:
    virtual void OnUpdate(float eased, bool isFinished) = 0;

  private:
    float factor_ = 0;
    float delayLeft_ = 0;
    bool forward_ = true;
    bool started_ = false;
};

class TweenColor : public UITweener {
  public:
    engine::Color from{1, 1, 1, 1};
    engine::Color to{1, 1, 1, 1};

    template <class D>
    static void Describe(D& d) {
        d.Name("TweenColor").Base(engine::kClass<UITweener>);
        d.Field("from", &TweenColor::from);
        d.Field("to", &TweenColor::to);
    }

  protected:
    void OnUpdate(float eased, bool isFinished) override;
};

}  // namespace toolkit
