/*
 * Picks, fills and serves the current table of built-in texts. GetLocalDefaultLan turns a system
 * language code into the language index that CreateInstance takes; MakeTable maps that index to a
 * subclass, whose InitStrDic fills the map through AddStrItem for GetStrSharp to read. The index
 * numbers in MakeTable, GetLocalDefaultLan and GetLanShortName must agree, so a new language needs
 * a case in all three.
 */
#include "localization/str_constants.h"

#include "localization/str_constants_de.h"
#include "localization/str_constants_en.h"
#include "localization/str_constants_es.h"
#include "localization/str_constants_fr.h"
#include "localization/str_constants_jpn.h"
#include "localization/str_constants_ko.h"
#include "localization/str_constants_ru.h"
#include "localization/str_constants_vi.h"
#include "localization/str_constants_zh.h"
#include "localization/str_constants_zhtw.h"

namespace shell {

std::unique_ptr<StrConstants> StrConstants::_ins;

std::unique_ptr<StrConstants> StrConstants::MakeTable(std::int32_t lan) {
    switch (lan) {
        case 2:
            return std::make_unique<StrConstants_Zhtw>();
        case 3:
            return std::make_unique<StrConstants_De>();
        case 4:
            return std::make_unique<StrConstants_Fr>();
        case 5:
            return std::make_unique<StrConstants_Zh>();
        case 6:
            return std::make_unique<StrConstants_Ko>();
        case 7:
            return std::make_unique<StrConstants_Ru>();
        case 8:
            return std::make_unique<StrConstants_Es>();
        case 9:
            return std::make_unique<StrConstants_Vi>();
        case 10:
            return std::make_unique<StrConstants_Jpn>();
        default:
            return std::make_unique<StrConstants_En>();
    }
}

void StrConstants::CreateInstance(std::int32_t lan) {
    auto table = MakeTable(lan);
    // The table is filled while still local, so if filling throws, the previous one stays current.
    // InitStrDic is called here and not in a constructor, because a virtual call from the base
    // constructor would not reach the subclass.
    table->InitStrDic();
    // Destroys the previous table, so a pointer kept from Current() or a reference kept from
    // Texts() dangles afterwards.
    _ins = std::move(table);
}

std::string StrConstants::GetStrSharp(std::string_view key) {
    if (!_ins) return {};
    // The map's std::less<> comparator lets find take the string_view without building a
    // std::string first.
    const auto it = _ins->_strDic.find(key);
    // Returns a copy, which stays valid after the table is replaced.
    return it == _ins->_strDic.end() ? std::string() : it->second;
}

// System codes and language indices are separate numberings: system code 6 is Chinese, but index 6
// is Korean, so a system code must pass through here before it reaches CreateInstance.
std::int32_t StrConstants::GetLocalDefaultLan(std::int32_t systemLanguage) {
    switch (systemLanguage) {
        case 6:   // Chinese
        case 40:  // Chinese Simplified
            return 5;
        case 14:
            return 4;  // French
        case 15:
            return 3;  // German
        case 41:
            return 2;  // Chinese Traditional
        case 22:
            return 10;  // Japanese
        case 39:
            return 9;  // Vietnamese
        case 34:
            return 8;  // Spanish
        case 30:
            return 7;  // Russian
        case 23:
            return 6;  // Korean
        default:
            return 1;
    }
}

// Falls back to "En" for the same indices for which MakeTable builds the English table.
std::string StrConstants::GetLanShortName(std::int32_t cur) {
    switch (cur) {
        case 2:
            return "Zhtw";
        case 3:
            return "De";
        case 4:
            return "Fr";
        case 5:
            return "Zh";
        case 6:
            return "Ko";
        case 7:
            return "Ru";
        case 8:
            return "Es";
        case 9:
            return "Vi";
        case 10:
            return "Jpn";
        default:
            return "En";
    }
}

// A key added twice keeps the later text.
void StrConstants::AddStrItem(std::string_view key, std::string_view value) {
    _strDic.insert_or_assign(std::string(key), std::string(value));
}

}  // namespace shell
