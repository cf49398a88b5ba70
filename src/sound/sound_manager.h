#pragma once
// The sound manager (registry name "SoundManager"). Music and effect playback need audio
// sources and sound bundles, which the engine layer does not offer yet, so the play and load
// operations do nothing; the volumes and the player's on/off switches work.

#include <functional>
#include <string>

#include "core/manager.h"

namespace shell {

class SoundManager : public Manager {
public:
    // No volume is ever set below this.
    static constexpr float kVolumeFloor = 0.00001f;

    void SetBGVolume(float v);
    float BGVolume() const { return bgVolume_; }
    void SetEffectVolume(float v);
    float effectVolume = 1;

    // The player's switches in the settings store ("Brakmor_BackSound",
    // "Brakmor_SoundEffect"; missing counts as on).
    bool CanPlayBackSound() const;
    bool CanPlaySoundEffect() const;

    void PlayBacksound(const std::string& name);
    void PauseBackground();
    void ResumeBackground();
    void StopBackground();
    void PlaySoundEffect(const std::string& soundName);
    void PlayUISoundLoop(const std::string& soundName);
    void StopUISound();
    void DisposeAll();
    void DisposeSounds();

    void Start() override;

private:
    float bgVolume_ = 1;
};

}  // namespace shell
