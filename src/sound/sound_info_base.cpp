/*
 * Builds a sound record under its lower-cased name and releases its clip.
 */
#include "sound/sound_info_base.h"

#include <algorithm>
#include <cctype>

namespace shell {

SoundInfoBase::SoundInfoBase(std::string name) : soundName(std::move(name)) {
    std::transform(soundName.begin(), soundName.end(), soundName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

void SoundInfoBase::Dispose() {
    if (engine::AudioClip* c = clip.Get()) engine::Asset::UnloadAsset(c);
    // With the handle cleared, a second Dispose finds no clip to unload.
    clip = {};
}

}  // namespace shell
