#include "sound/sound_manager.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/settings.h"

namespace shell {
namespace {

bool SwitchOn(const char* key) {
    engine::App* app = engine::App::Current();
    return !app || app->Settings().GetInt(key, 1) == 1;
}

}  // namespace

void SoundManager::Start() {
    SetBGVolume(1);
}

void SoundManager::SetBGVolume(float v) {
    bgVolume_ = std::max(v, kVolumeFloor);
}

void SoundManager::SetEffectVolume(float v) {
    effectVolume = std::max(v, kVolumeFloor);
}

bool SoundManager::CanPlayBackSound() const {
    return SwitchOn("Brakmor_BackSound");
}

bool SoundManager::CanPlaySoundEffect() const {
    return SwitchOn("Brakmor_SoundEffect");
}

void SoundManager::PlayBacksound(const std::string&) {}
void SoundManager::PauseBackground() {}
void SoundManager::ResumeBackground() {}
void SoundManager::StopBackground() {}
void SoundManager::PlaySoundEffect(const std::string&) {}
void SoundManager::PlayUISoundLoop(const std::string&) {}
void SoundManager::StopUISound() {}
void SoundManager::DisposeAll() {}
void SoundManager::DisposeSounds() {}

}  // namespace shell
