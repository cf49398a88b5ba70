#pragma once
// The sound manager (registry name "SoundManager"): background music, one-shot effects (both
// through the music source) and one looping interface sound. Sounds load on first use,
// asynchronously, through the resource manager (the first asset of the sound's bundle), and are
// kept in two tables by lower-cased name until disposed; play requests made while a sound loads
// are dropped. The player's switches live in the settings store ("Brakmor_BackSound",
// "Brakmor_SoundEffect"; missing counts as on).
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/manager.h"
#include "engine/audio_source.h"
#include "engine/routine.h"
#include "sound/sound_info_base.h"

namespace shell {

class SoundManager : public Manager {
  public:
    using Table = std::unordered_map<std::string, std::shared_ptr<SoundInfoBase>>;

    // No volume is ever set below this.
    static constexpr float kVolumeFloor = 0.00001f;

    void SetBGVolume(float v);
    float BGVolume() const;
    void SetEffectVolume(float v);
    float effectVolume = 1;

    bool CanPlayBackSound() const;
    bool CanPlaySoundEffect() const;

    void PlayBacksound(const std::string& name);
    void PauseBackground();
    void ResumeBackground();
    void StopBackground();
    void PlaySoundEffect(const std::string& soundName);
    void PlayUISoundLoop(const std::string& soundName);
    void StopUISound();

    // Load one sound into its record; a record that left its table meanwhile is disposed
    // instead of running its callbacks.
    engine::Routine Load(std::shared_ptr<SoundInfoBase> value, std::function<void()> onFinish);
    engine::Routine LoadBacksounds(std::shared_ptr<SoundInfoBase> value,
                                   std::function<void()> onFinish);

    void DisposeAll();
    void DisposeSounds();

    void Start() override;

    engine::AudioSource* BGaudio = nullptr;
    engine::AudioSource* Guideaudio = nullptr;
    engine::AudioSource* UIaudio = nullptr;
    const Table& sounds() const { return sounds_; }
    const Table& backsounds() const { return backsounds_; }

  private:
    void EnsureSources();
    static std::shared_ptr<SoundInfoBase> Lookup(Table& table, const std::string& name);
    engine::Routine LoadInto(Table& table, std::shared_ptr<SoundInfoBase> value,
                             std::function<void()> onFinish);
    static void DisposeTable(Table& table);

    Table sounds_;
    Table backsounds_;
    std::string _currentLoopSoundName;
    float bgVolume_ = 1;
};

}  // namespace shell
