#pragma once
// Where a resource file is read from. The values are the ones the scripts pass as integers.

namespace shell {

enum class LoadSource : int {
    Auto = 0,     // the downloaded data when it has the file, else the installed package
    Package = 1,  // the copy inside the installed package
    Data = 2,     // the copy below the persistent data directory
};

}  // namespace shell
