#pragma once
// Built-in texts of the loading screen for the time before the scripts' language tables can be
// loaded. One table is current at a time; CreateInstance replaces it.
//
// Language indices: 1 English (also every index outside 2 to 10), 2 Traditional Chinese,
// 3 German, 4 French, 5 Simplified Chinese, 6 Korean, 7 Russian, 8 Spanish, 9 Vietnamese,
// 10 Japanese. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace shell {

class StrConstants {
  public:
    virtual ~StrConstants() = default;

    // Builds a fresh table for language `lan` and makes it current.
    static void CreateInstance(std::int32_t lan);

    // The current table's text for `key`; empty for an unknown key, and also before any
    // CreateInstance, so a lookup made too early shows nothing instead of failing.
    static std::string GetStrSharp(std::string_view key);

    // The language index for a system language code of the engine's enumeration (as the
    // platform utilities report it): Chinese 6 and Chinese Simplified 40 give 5, French 14
    // gives 4, German 15 gives 3, Chinese Traditional 41 gives 2, Japanese 22 gives 10,
    // Vietnamese 39 gives 9, Spanish 34 gives 8, Russian 30 gives 7, Korean 23 gives 6, any
    // other code gives 1.
    static std::int32_t GetLocalDefaultLan(std::int32_t systemLanguage);

    static std::string GetLanShortName(std::int32_t cur);

    // The table in use, or nullptr before the first CreateInstance.
    static const StrConstants* Current() { return _ins.get(); }

    void AddStrItem(std::string_view key, std::string_view value);

    const std::map<std::string, std::string, std::less<>>& Texts() const { return _strDic; }

  protected:
    StrConstants() = default;
    virtual void InitStrDic() {}

  private:
    static std::unique_ptr<StrConstants> MakeTable(std::int32_t lan);

    std::map<std::string, std::string, std::less<>> _strDic;
    static std::unique_ptr<StrConstants> _ins;
};

}  // namespace shell
