/*
 * The control methods set the playing flag, the direction and sometimes the frame; Update does the
 * stepping. It gathers time, moves the frame number by one and lets it run one past either end,
 * which is how it detects that the play is over.
 */
#include "ui/tweens/ui_movie.h"

#include <exception>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace shell {

void UIMovie::Awake() {
    if (!ImageSource.Get())
        ImageSource = engine::Handle<engine::Image>(GetComponent<engine::Image>());
}

void UIMovie::Start() {
    IsPlaying = AutoPlay;
    if (IsPlaying) Foward = true;
}

// Goes on from the current frame; Rewind is the call that starts again at 0.
void UIMovie::Play() {
    IsPlaying = true;
    Foward = true;
}

void UIMovie::PlayReverse() {
    IsPlaying = true;
    Foward = false;
}

void UIMovie::Stop() {
    Show(0);
    IsPlaying = false;
}

void UIMovie::Rewind() {
    Show(0);
    IsPlaying = true;
    Foward = true;
}

// The frame number is stored even without an image, so playback keeps its timing. The range check
// also covers Stop and Rewind on an empty list.
void UIMovie::Show(int frame) {
    mCurFrame = frame;
    engine::Image* image = ImageSource.Get();
    if (!image || frame < 0 || frame >= FrameCount()) return;
    image->SetSprite(SpriteFrames[static_cast<std::size_t>(frame)].Get());
    image->SetNativeSize();
}

void UIMovie::Update() {
    const int count = FrameCount();
    if (!IsPlaying || count == 0) return;
    mDelta += static_cast<float>(engine::Time::DeltaTime());
    // A rate of 0 or below holds the current frame.
    if (FPS > 0 && mDelta > 1 / FPS) {
        mCurFrame += Foward ? 1 : -1;
        mDelta = 0;
    }
    if (mCurFrame >= 0 && mCurFrame < count) {
        Show(mCurFrame);
    } else if (mCurFrame >= count) {
        // With 4 sprites, frame 4 wraps to 0 here, and in the backward branch below -1 wraps to 3.
        if (Loop) {
            Show(0);
        } else {
            Show(count - 1);
            // Cleared before the action runs, so an action that calls Play or Rewind keeps the
            // movie going.
            IsPlaying = false;
            if (action) {
                auto f = action;
                try {
                    f();
                } catch (const std::exception& e) {
                    engine::Log::Error("UIMovie '" + Owner().Name() +
                                       "': action failed: " + e.what());
                }
            }
        }
    } else {
        if (Loop) {
            Show(count - 1);
        } else {
            Show(0);
            IsPlaying = false;
        }
    }
}

}  // namespace shell
