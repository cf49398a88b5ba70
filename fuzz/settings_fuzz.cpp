// The settings store file (prefs/settings.json) as engine::Settings::Load meets it on start-up.
// A store it reads must save to text that reads back to the same store; a store it refuses must
// be kept aside byte for byte (never lost) and leave an empty store that saves a readable file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/files.h"
#include "engine/settings.h"
#include "fuzz_support.h"

using fuzzsupport::Check;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const fs::path dir = fuzzsupport::Scratch() / "prefs";
    const fs::path file = dir / engine::Settings::kFileName;
    fuzzsupport::Empty(fuzzsupport::Scratch());
    fuzzsupport::WriteFile(file, text);

    engine::Settings store(file);
    if (store.Load()) {
        Check(store.CorruptCopy().empty(), "a readable store was moved aside");
        Check(!store.Dirty(), "a loaded store is dirty");
        const std::string saved = store.Serialize();
        fuzzsupport::WriteFile(file, saved);
        engine::Settings again(file);
        Check(again.Load(), "the store's own text is refused:\n" + saved);
        Check(again.Serialize() == saved, "the store changed on reading back:\n" + saved);
        Check(again.Count() == store.Count(), "key count changed on reading back");
    } else {
        Check(store.Count() == 0, "a refused store kept values");
        Check(!store.CorruptCopy().empty(), "a refused store was not kept aside");
        auto kept = base::ReadAllText(store.CorruptCopy());
        Check(kept.IsOk() && *kept == text, "the kept copy differs from the refused store");
        store.SetInt("fuzz", 1);
        Check(store.Save(), "the fresh store cannot be saved");
        engine::Settings fresh(file);
        Check(fresh.Load() && fresh.GetInt("fuzz") == 1, "the fresh store does not read back");
    }
    return 0;
}
