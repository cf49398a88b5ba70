#pragma once
// One loaded or loading sound: its lower-cased name (the bundle path of the sound), the clip
// once loaded, and the callbacks that run when its load finishes.

#include <functional>
#include <string>
#include <vector>

#include "engine/audio_clip.h"
#include "engine/handle.h"
#include "sound/sound_state.h"

namespace shell {

class SoundInfoBase {
  public:
    explicit SoundInfoBase(std::string name);

    std::string soundName;
    engine::Handle<engine::AudioClip> clip;
    std::vector<std::function<void()>> FinishCallBack;
    SoundState isInit = SoundState::NotLoad;

    // Unloads the clip, when one is loaded, and drops it.
    void Dispose();
};

}  // namespace shell
