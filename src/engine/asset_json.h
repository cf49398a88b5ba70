#pragma once
// Checked reads of the small JSON forms the asset files use (materials, meshes, sprite atlases,
// manifests): each read either fills its value or names the fault with the path of the member,
// so a bad file gives one clear line.

#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace engine {

class AssetJson {
  public:
    // Whether `json` is an object whose keys all appear in `allowed`; else fills `error`.
    static bool CheckKeys(const base::Json& json, std::initializer_list<std::string_view> allowed,
                          const std::string& where, std::string& error);
    // An array of exactly `count` numbers (or between minCount and count when minCount >= 0).
    static bool Floats(const base::Json& json, std::size_t count, const std::string& where,
                       std::vector<float>& out, std::string& error, int minCount = -1);
    static bool Number(const base::Json& json, const std::string& where, float& out,
                       std::string& error);
    static bool Integer(const base::Json& json, const std::string& where, long long min,
                        long long max, long long& out, std::string& error);
    static bool String(const base::Json& json, const std::string& where, std::string& out,
                       std::string& error);
    // Parses text with the engine's limits; the error names `source` and the offset.
    static bool ParseText(std::string_view text, const std::string& source, base::Json& out,
                          std::string& error);
};

}  // namespace engine
