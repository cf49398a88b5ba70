#pragma once
// Application-wide constants; the scripts read all of them and may replace ConfigPath.

#include <string>
#include <string_view>

#include "engine/asset_bundle.h"

namespace shell {

struct AppConst {
    static constexpr bool DebugMode = false;
    static constexpr bool ExampleMode = false;
    static constexpr bool UpdateMode = false;
    static constexpr bool LuaByteMode = false;
    static constexpr bool LuaBundleMode = false;

    static constexpr const char* AppName = "Brakmor";
    static constexpr const char* LuaTempDir = "Lua/";
    static constexpr const char* AppPrefix = "Brakmor_";
    // Suffix of every asset bundle file except the manifest bundle "data".
    static constexpr std::string_view ExtName = engine::kBundleSuffix;
    // Folder name of the streaming assets inside the installed package.
    static constexpr const char* AssetDir = "assets";
    static constexpr const char* WebUrl = "";

    static inline std::string ConfigPath = "/sea/lua/Configs";

    // The application data path followed by "/Brakmor" ("/Brakmor" alone without an app).
    static std::string FrameworkRoot();
};

}  // namespace shell
