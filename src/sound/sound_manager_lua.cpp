/*
 * Publishes SoundManager to Lua, linked to its engine base so that scripts can use it as one.
 * Scripts get playback, volume, switch and dispose calls, while the loading routines, the audio
 * sources and the record tables stay on the C++ side.
 */
#include "sound/sound_manager_lua.h"

#include "bridge/class.h"
#include "bridge/lua_state.h"
#include "core/lua_base_link.h"
#include "sound/sound_manager.h"

namespace shell {

void RegisterSoundManagerLua(bridge::LuaState& lua) {
    bridge::Class<SoundManager> sm(lua, "SoundManager");
    LinkEngineBase(sm);
    // Writing effectVolume goes through SetEffectVolume, so a script that sets 0 reads back the
    // floor, 0.00001. BGVolume has only a getter; scripts change it with SetBGVolume.
    sm.Method("SetBGVolume", &SoundManager::SetBGVolume)
        .Method("SetEffectVolume", &SoundManager::SetEffectVolume)
        .Property(
            "effectVolume", [](const SoundManager& s) { return s.effectVolume; },
            [](SoundManager& s, float v) { s.SetEffectVolume(v); })
        .Method("CanPlayBackSound", &SoundManager::CanPlayBackSound)
        .Method("CanPlaySoundEffect", &SoundManager::CanPlaySoundEffect)
        .Method("PlayBacksound", &SoundManager::PlayBacksound)
        .Method("PauseBackground", &SoundManager::PauseBackground)
        .Method("ResumeBackground", &SoundManager::ResumeBackground)
        .Method("StopBackground", &SoundManager::StopBackground)
        .Method("PlaySoundEffect", &SoundManager::PlaySoundEffect)
        .Method("PlayUISoundLoop", &SoundManager::PlayUISoundLoop)
        .Method("StopUISound", &SoundManager::StopUISound)
        .Method("DisposeAll", &SoundManager::DisposeAll)
        .Method("DisposeSounds", &SoundManager::DisposeSounds)
        .Property("BGVolume", &SoundManager::BGVolume);
}

}  // namespace shell

// Instantiates the pointer converter in this file. It stands outside namespace shell because an
// explicit instantiation must sit in a namespace that encloses the template's own.
template struct bridge::ErasedConvert<shell::SoundManager*>;
