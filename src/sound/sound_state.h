#pragma once
// The load state of one sound record.

namespace shell {

enum class SoundState { NotLoad = 0, Loading = 1, Ready = 2 };

}  // namespace shell
