/*
 * Plays sounds by name, loading each on first use. A play call looks up the record: if it is not
 * loaded, the call starts a load whose callback repeats the same call, and if it is ready, the
 * clip goes to an audio source. LoadInto moves a record from Loading to Ready and runs the
 * callbacks only if that record is still in its table. Disposing empties a table, so a load still
 * under way then cleans up after itself.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <cctype>

#include "core/app_facade.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/settings.h"
#include "resources/load_task_r.h"
#include "resources/resource_manager.h"

namespace shell {
namespace {

bool SwitchOn(const char* key) {
    engine::App* app = engine::App::Current();
    // With no app running the switch counts as on; otherwise only a stored 1 does, so 0 or 2 both
    // mean off.
    return !app || app->Settings().GetInt(key, 1) == 1;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

void SoundManager::Start() {
    EnsureSources();
    // This comes after EnsureSources because SetBGVolume reaches the music source only once it
    // exists; before that it just stores the value.
    SetBGVolume(1);
}

void SoundManager::EnsureSources() {
    engine::SceneObject& owner = Owner();
    // The music source is settled first: it takes over an AudioSource already on the owner, and
    // once the other two were added, that search could return one of them.
    if (!BGaudio) {
        BGaudio = owner.GetComponent<engine::AudioSource>();
        if (!BGaudio) BGaudio = owner.AddComponent<engine::AudioSource>();
    }
    if (!Guideaudio) Guideaudio = owner.AddComponent<engine::AudioSource>();
    if (!UIaudio) UIaudio = owner.AddComponent<engine::AudioSource>();
}

void SoundManager::SetBGVolume(float v) {
    bgVolume_ = std::max(v, kVolumeFloor);
    if (BGaudio) BGaudio->SetVolume(bgVolume_);
}

float SoundManager::BGVolume() const {
    return BGaudio ? BGaudio->Volume() : bgVolume_;
}

void SoundManager::SetEffectVolume(float v) {
    // Read when an effect starts, so a change applies from the next PlaySoundEffect on.
    effectVolume = std::max(v, kVolumeFloor);
}

bool SoundManager::CanPlayBackSound() const {
    return SwitchOn("Brakmor_BackSound");
}

bool SoundManager::CanPlaySoundEffect() const {
    return SwitchOn("Brakmor_SoundEffect");
}

std::shared_ptr<SoundInfoBase> SoundManager::Lookup(Table& table, const std::string& name) {
    // "Click" and "click" share one record. The key equals the record's soundName, which LoadInto
    // relies on to find the record again.
    const std::string key = Lower(name);
    auto it = table.find(key);
    if (it != table.end()) return it->second;
    auto record = std::make_shared<SoundInfoBase>(key);
    table.emplace(key, record);
    return record;
}

void SoundManager::PlayBacksound(const std::string& name) {
    std::shared_ptr<SoundInfoBase> record = Lookup(backsounds_, name);
    if (record->isInit == SoundState::Loading) return;
    if (record->isInit == SoundState::NotLoad) {
        // The name is captured by value because the caller's string may be gone when the load
        // ends.
        StartRoutine(LoadBacksounds(record, [this, name] { PlayBacksound(name); }));
        return;
    }
    EnsureSources();
    if (engine::AudioClip* current = BGaudio->Clip(); current && current->Name() != name)
        BGaudio->Stop();
    BGaudio->loop = true;
    // A failed load also ends as Ready but without a clip, so nothing starts here and no new load
    // is tried while the record stays in the table.
    if (engine::AudioClip* clip = record->clip.Get()) {
        BGaudio->SetClip(clip);
        BGaudio->Play();
    }
}

void SoundManager::PauseBackground() {
    if (BGaudio && BGaudio->Clip()) BGaudio->Pause();
}

void SoundManager::ResumeBackground() {
    if (BGaudio && BGaudio->Clip()) BGaudio->UnPause();
}

void SoundManager::StopBackground() {
    if (!BGaudio) return;
    BGaudio->Stop();
    // Without a clip, a later ResumeBackground does nothing.
    BGaudio->SetClip(nullptr);
}

void SoundManager::PlaySoundEffect(const std::string& soundName) {
    if (!CanPlaySoundEffect()) return;
    std::shared_ptr<SoundInfoBase> record = Lookup(sounds_, soundName);
    if (record->isInit == SoundState::Loading) return;
    if (record->isInit == SoundState::NotLoad) {
        StartRoutine(Load(record, [this, soundName] { PlaySoundEffect(soundName); }));
        return;
    }
    EnsureSources();
    if (engine::AudioClip* clip = record->clip.Get()) {
        // Effects share the music source, so dividing offsets its volume: with effects at 0.6 and
        // music at 0.5 the scale is 1.2, and 0.5 times 1.2 gives 0.6 again. The floor keeps the
        // divisor above zero.
        const float musicVolume = std::max(BGaudio->Volume(), kVolumeFloor);
        BGaudio->PlayOneShot(clip, effectVolume / musicVolume);
    }
}

void SoundManager::PlayUISoundLoop(const std::string& soundName) {
    if (!CanPlaySoundEffect()) return;
    // Noted before the state checks, so the latest request wins. Ask for "a", then "b" while both
    // load: when "a" finishes, the wanted name is "b" and "a" stays silent. StopUISound clears the
    // name, which also cancels a start still waiting on its load.
    _currentLoopSoundName = soundName;
    std::shared_ptr<SoundInfoBase> record = Lookup(sounds_, soundName);
    if (record->isInit == SoundState::Loading) return;
    if (record->isInit == SoundState::NotLoad) {
        StartRoutine(Load(record, [this, soundName] {
            if (_currentLoopSoundName == soundName) PlayUISoundLoop(soundName);
        }));
        return;
    }
    StopUISound();
    EnsureSources();
    UIaudio->loop = true;
    if (engine::AudioClip* clip = record->clip.Get()) {
        UIaudio->SetClip(clip);
        UIaudio->Play();
    }
}

void SoundManager::StopUISound() {
    _currentLoopSoundName.clear();
    if (!UIaudio) return;
    UIaudio->Stop();
    UIaudio->SetClip(nullptr);
}

engine::Routine SoundManager::Load(std::shared_ptr<SoundInfoBase> value,
                                   std::function<void()> onFinish) {
    return LoadInto(sounds_, std::move(value), std::move(onFinish));
}

engine::Routine SoundManager::LoadBacksounds(std::shared_ptr<SoundInfoBase> value,
                                             std::function<void()> onFinish) {
    return LoadInto(backsounds_, std::move(value), std::move(onFinish));
}

engine::Routine SoundManager::LoadInto(Table& table, std::shared_ptr<SoundInfoBase> value,
                                       std::function<void()> onFinish) {
    value->isInit = SoundState::Loading;
    if (onFinish) value->FinishCallBack.push_back(std::move(onFinish));
    std::shared_ptr<LoadTaskR> handle;
    if (ResourceManager* resources = AppFacade::Instance().resourceManager())
        handle = resources->LoadAssetAsync(value->soundName);
    if (handle) co_await handle;
    // Set before the callbacks run, since they call the play method again and would be dropped if
    // it still saw Loading.
    value->isInit = SoundState::Ready;
    if (auto* clip = handle ? dynamic_cast<engine::AudioClip*>(handle->resource()) : nullptr) {
        value->clip = engine::Handle<engine::AudioClip>(clip);
    } else {
        engine::Log::Error("Load Sound:" + value->soundName + " Failed");
    }
    // The record, not just its name: a table emptied and refilled meanwhile holds a new one.
    auto it = table.find(value->soundName);
    if (it != table.end() && it->second == value) {
        std::vector<std::function<void()>> callbacks;
        // Swapped out first, so a callback that touches this list cannot disturb the loop, and
        // each callback runs once.
        callbacks.swap(value->FinishCallBack);
        for (auto& cb : callbacks) cb();
    } else {
        value->FinishCallBack.clear();
        value->Dispose();
    }
}

void SoundManager::DisposeTable(Table& table) {
    Table old;
    // The table is already empty when the clips are unloaded. A record still loading has no clip
    // to release yet; LoadInto disposes it on finishing, as it is no longer in the table.
    old.swap(table);
    for (auto& [name, record] : old) record->Dispose();
}

void SoundManager::DisposeAll() {
    DisposeTable(sounds_);
    DisposeTable(backsounds_);
}

void SoundManager::DisposeSounds() {
    DisposeTable(sounds_);
}

}  // namespace shell
