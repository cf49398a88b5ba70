/*
 * Builds an input tree in memory, puts it on disk and runs the real packer on it. GoodTree returns
 * a fresh map from relative path to file content, so a test can change or add entries before Write
 * saves them. Pack then starts the executable and hands back its exit state and output. The binary
 * assets are generated in code.
 */
#pragma once
// A small source tree for brakmor-pack, written by the pack tests: scripts, two bundles with a
// dependency, a sound bundle, a scene, built-in resources, a data file and a version.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "base/bytes.h"
#include "engine/texture2d.h"
#include "support/test_support.h"

namespace packtest {

namespace fs = std::filesystem;

inline const std::string kPack = std::string(BRAKMOR_BINARY_DIR) + "/bin/brakmor-pack";

inline std::string Png(int w, int h) {
    engine::Texture2D t("t", w, h);
    t.SetPixel(0, 0, engine::Color(1, 0, 0, 1));
    return base::ToText(t.EncodePng());
}

// 16-bit mono PCM at 8000 Hz.
inline std::string Wav(int frames) {
    std::string b;
    // WAV numbers are little-endian, so the low byte goes first: 0x2000 is written as 00 20.
    auto u16 = [&](std::uint16_t v) {
        b += static_cast<char>(v & 0xff);
        b += static_cast<char>(v >> 8);
    };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    b += "RIFF";
    // The size of all that follows this field: 4 bytes for WAVE, 24 for the fmt chunk, 8 for the
    // data header, then the samples. Wav(800) gives 36 + 1600 = 1636.
    u32(static_cast<std::uint32_t>(36 + frames * 2));
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    // Bytes per second: 8000 frames of 2 bytes each.
    u32(16000);
    u16(2);
    u16(16);
    b += "data";
    u32(static_cast<std::uint32_t>(frames * 2));
    for (int i = 0; i < frames; ++i) u16(0x2000);
    return b;
}

using Tree = std::map<std::string, std::string>;

// The button's "stone" texture lives in shared/base, so it needs the ui bundle's dependency.
// table.bytes is given its length because it starts with a zero byte, which would otherwise end
// the string at once.
inline Tree GoodTree() {
    return {
        {"config/shell.json", R"({"packageName": "com.game.test", "gatewayHost": "127.0.0.1"})"},
        {"lua/Main.lua", "function Main() end\n"},
        {"lua/Game/Util.lua", "return {}\n"},
        {"bundles/shared/bundle.json", R"({"name": "shared/base"})"},
        {"bundles/shared/font.txt", "glyphs"},
        {"bundles/shared/stone.png", Png(2, 2)},
        {"bundles/ui/bundle.json", R"({"name": "UI/Common", "dependencies": ["shared/base"]})"},
        {"bundles/ui/icons/logo.png", Png(4, 3)},
        {"bundles/ui/button.mat.json",
         R"({"shader": "UI/Default", "textures": {"_MainTex": "logo", "_Detail": "stone"}})"},
        {"bundles/ui/panel.prefab.json", R"({"name": "Panel", "children": [{"name": "Title"}]})"},
        {"bundles/ui/table.bytes", std::string("\x00\x01\x02", 3)},
        {"bundles/sound/click/bundle.json", "{}"},
        {"bundles/sound/click/click.wav", Wav(800)},
        {"scenes/Battle.json", R"({"objects": [{"name": "Arena"}]})"},
        {"resources/scenes/login.json", R"({"objects": [{"name": "LoginRoot"}]})"},
        {"resources/Reporter.json", R"({"name": "Reporter"})"},
        {"data/res/internal/config/configurl.txt",
         R"({"downLoadServerUrl": "http://127.0.0.1/q", "downLoadUrl": "http://127.0.0.1/f"})"},
        {"version.txt", "3\n"},
    };
}

// Adds or overwrites files only; whatever else is already under root stays.
inline void Write(const fs::path& root, const Tree& tree) {
    for (const auto& [name, content] : tree) testsupport::WriteFile(root / name, content);
}

inline testsupport::ProcessResult Pack(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kPack};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::RunProcess(argv);
}

}  // namespace packtest
