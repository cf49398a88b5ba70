#pragma once
// Plays a list of sprites on a canvas image as a frame animation, forwards or backwards, once
// or looping, at FPS frames per second (scaled time; the part of a frame time past 1 / FPS is
// dropped). A forward play without Loop calls `action` when it runs past the last frame and
// stops there; a backward one stops on frame 0 without calling it.

#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/sprite.h"
#include "engine/ui/image.h"

namespace shell {

class UIMovie : public engine::Behaviour {
  public:
    engine::Handle<engine::Image> ImageSource;
    std::vector<engine::Handle<engine::Sprite>> SpriteFrames;
    float FPS = 5;
    int mCurFrame = 0;
    float mDelta = 0;
    bool IsPlaying = false;
    bool Foward = true;
    bool AutoPlay = false;
    bool Loop = false;
    std::function<void()> action;

    void Play();
    void PlayReverse();
    void Pause() { IsPlaying = false; }
    void Resume() { IsPlaying = true; }
    void Stop();
    void Rewind();
    int FrameCount() const { return static_cast<int>(SpriteFrames.size()); }

    void Awake() override;
    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIMovie").Base(engine::kClass<engine::Behaviour>);
        d.Field("ImageSource", &UIMovie::ImageSource);
        d.Field("SpriteFrames", &UIMovie::SpriteFrames);
        d.Field("FPS", &UIMovie::FPS);
        d.Field("mCurFrame", &UIMovie::mCurFrame, engine::kScriptOnlyReadOnly);
        d.Field("mDelta", &UIMovie::mDelta, engine::kScriptOnlyReadOnly);
        d.Field("IsPlaying", &UIMovie::IsPlaying, engine::kScriptOnly);
        d.Field("Foward", &UIMovie::Foward, engine::kScriptOnly);
        d.Field("AutoPlay", &UIMovie::AutoPlay);
        d.Field("Loop", &UIMovie::Loop);
        d.Field("action", &UIMovie::action, engine::kScriptOnly);
    }

  private:
    void Show(int frame);
};

}  // namespace shell
