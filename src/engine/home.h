#pragma once
// The application home, the stand-in for an app's private directory on a phone: files/ is the
// persistent data directory, prefs/ holds the settings store and logs/ the log files. The store
// and the logs stay out of files/ because the update's start-up clean-up deletes every plain
// file directly inside it.

#include <filesystem>
#include <string>

#include "base/result.h"

namespace engine {

class Home {
  public:
    // $XDG_DATA_HOME/brakmor when XDG_DATA_HOME is an absolute path, else
    // $HOME/.local/share/brakmor; empty when neither variable helps.
    static std::filesystem::path DefaultRoot();

    // Creates the home and its three directories and checks that each one is writable.
    // The failure message is one line naming the directory and the cause.
    static base::Result<Home> Open(const std::filesystem::path& root);

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path FilesDir() const { return root_ / "files"; }
    std::filesystem::path PrefsDir() const { return root_ / "prefs"; }
    std::filesystem::path LogsDir() const { return root_ / "logs"; }

  private:
    explicit Home(std::filesystem::path root) : root_(std::move(root)) {}

    std::filesystem::path root_;
};

}  // namespace engine
