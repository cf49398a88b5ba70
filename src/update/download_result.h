#pragma once
// The outcome of one download attempt of a resource package.

namespace shell {

enum class DownloadResult { Success = 0, Stop = 1, Pause = 2, Error = 3 };

}  // namespace shell
