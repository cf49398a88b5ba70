/*
 * Turns tagged text into styled runs in one left-to-right scan. ParseMarkup looks for a bracketed
 * piece, lets ApplyTag try it on a copy of the current Style, and emits a run whenever a tag is
 * accepted; StripMarkup then keeps the byte ranges of the runs that are not markup. Byte offsets
 * and code point indices advance side by side, so a run can be matched to its characters'
 * vertices. Nothing is kept between calls.
 */
#include "engine/ui/text_markup.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace engine {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", stored as C3 A9,
// counts once.
std::size_t CodePointCount(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

namespace {

// Six digits leave alpha at its preset 255: "ff8000" gives 255, 128, 0, 255, that is about (1,
// 0.502, 0, 1). Another length or a non-hex character gives nullopt, which makes the caller refuse
// the tag.
std::optional<Color> HexColor(std::string_view hex) {
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    unsigned v[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < 2; ++k) {
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(hex[2 * i + k])));
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
            if (d < 0) return std::nullopt;
            byte = byte * 16 + static_cast<unsigned>(d);
        }
        v[i] = byte;
    }
    return Color{v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
}

std::optional<Color> NamedColor(std::string_view name) {
    struct Named {
        const char* name;
        Color color;
    };
    static const Named kNames[] = {
        {"black", {0, 0, 0, 1}},         {"white", {1, 1, 1, 1}},
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},
        {"lime", {0, 1, 0, 1}},          {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 1, 0, 1}},        {"cyan", {0, 1, 1, 1}},
        {"aqua", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"orange", {1, 0.647f, 0, 1}},   {"brown", {0.647f, 0.165f, 0.165f, 1}},
        {"purple", {0.5f, 0, 0.5f, 1}},
    };
    // The table is in lower case, so folding the name first makes "Red" and "RED" match too.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Named& n : kNames)
        if (lower == n.name) return n.color;
    return std::nullopt;
}

// The style in force while scanning. Colours and sizes are stacks whose bottom entry is the text's
// own value; the flags are nesting depths, so in <b><b>x</b>y</b> the y is still bold.
struct Style {
    std::vector<Color> colors;
    std::vector<int> sizes;
    int bold = 0, italic = 0, underline = 0, strike = 0;
};

// Applies the tag `body` (without its brackets); false when it is no tag of this markup.
bool ApplyTag(std::string_view body, TextMarkup markup, Style& s) {
    // The bottom entry stays, so a surplus closing tag falls back to the base value and back() has
    // something to read.
    auto pop = [](auto& stack) {
        if (stack.size() > 1) stack.pop_back();
    };
    auto flag = [&](std::string_view name, int& counter) {
        if (body == name) {
            ++counter;
            return true;
        }
        if (body.size() == name.size() + 1 && body[0] == '/' && body.substr(1) == name) {
            // Held at zero, since a negative depth from a surplus closing tag would cancel the
            // next opening one.
            counter = std::max(0, counter - 1);
            return true;
        }
        return false;
    };
    if (markup == TextMarkup::RichText) {
        if (flag("b", s.bold) || flag("i", s.italic)) return true;
        if (body == "/color") {
            pop(s.colors);
            return true;
        }
        if (body == "/size") {
            pop(s.sizes);
            return true;
        }
        if (body.rfind("color=", 0) == 0) {
            std::string_view v = body.substr(6);
            // Quotes come off only as a matching pair; the length check keeps a lone quote from
            // counting as both ends.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            std::optional<Color> c =
                (!v.empty() && v[0] == '#') ? HexColor(v.substr(1)) : NamedColor(v);
            if (!c) return false;
            s.colors.push_back(*c);
            return true;
        }
        if (body.rfind("size=", 0) == 0) {
            std::string_view v = body.substr(5);
            // Four digits at most, so n stays within 9999 and cannot overflow.
            if (v.empty() || v.size() > 4) return false;
            int n = 0;
            for (char ch : v) {
                if (ch < '0' || ch > '9') return false;
                n = n * 10 + (ch - '0');
            }
            s.sizes.push_back(n);
            return true;
        }
        return false;
    }
    // BBCode
    if (flag("b", s.bold) || flag("i", s.italic) || flag("u", s.underline) || flag("s", s.strike))
        return true;
    if (body == "-") {
        pop(s.colors);
        return true;
    }
    // Tried last; a colour needs six or eight digits, so it cannot collide with the one-letter
    // tags above.
    if (std::optional<Color> c = HexColor(body)) {
        s.colors.push_back(*c);
        return true;
    }
    return false;
}

}  // namespace

// For "a<b>c</b>" in RichText the runs are a (bytes 0-1), <b> (1-4), c in bold (4-5) and </b>
// (5-9), with first code points 0, 1, 4 and 5.
std::vector<TextRun> ParseMarkup(std::string_view text, TextMarkup markup, Color baseColor) {
    std::vector<TextRun> runs;
    Style style;
    style.colors.push_back(baseColor);
    style.sizes.push_back(0);
    std::size_t runStart = 0, runCp = 0, cp = 0;
    // Reads the style at the moment of the call, so a run must be pushed before the style changes
    // for what follows it.
    auto styled = [&](std::size_t begin, std::size_t end, std::size_t first, bool isMarkup) {
        TextRun r;
        r.begin = begin;
        r.end = end;
        r.firstCodePoint = first;
        r.markup = isMarkup;
        r.color = style.colors.back();
        r.size = style.sizes.back();
        r.bold = style.bold > 0;
        r.italic = style.italic > 0;
        r.underline = style.underline > 0;
        r.strike = style.strike > 0;
        return r;
    };
    const char open = markup == TextMarkup::RichText ? '<' : '[';
    const char close = markup == TextMarkup::RichText ? '>' : ']';
    std::size_t i = 0;
    while (i < text.size()) {
        if (markup != TextMarkup::None && text[i] == open) {
            std::size_t end = text.find(close, i + 1);
            // Tags are short; a far-away bracket belongs to the text.
            if (end != std::string_view::npos && end - i <= 32) {
                Style before = style;
                // The tag acts on a copy: the text before it and the tag's own run still take the
                // old style, and a refused tag changes nothing.
                Style trial = style;
                if (ApplyTag(text.substr(i + 1, end - i - 1), markup, trial)) {
                    if (i > runStart) runs.push_back(styled(runStart, i, runCp, false));
                    std::size_t tagCp = cp;
                    cp += CodePointCount(text.substr(i, end + 1 - i));
                    style = before;
                    runs.push_back(styled(i, end + 1, tagCp, true));
                    style = trial;
                    i = end + 1;
                    runStart = i;
                    runCp = cp;
                    continue;
                }
            }
        }
        // Only one byte is passed after a refused tag, so a bracket inside it gets its own try: in
        // "<<b>" the first < is text and <b> is a tag.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++cp;
        ++i;
    }
    // Empty text still yields one empty run, while text ending in a tag gets no empty run after
    // it.
    if (text.size() > runStart || runs.empty())
        runs.push_back(styled(runStart, text.size(), runCp, false));
    return runs;
}

std::string StripMarkup(std::string_view text, TextMarkup markup) {
    std::string out;
    // The base colour is irrelevant here, as only the byte ranges are read.
    for (const TextRun& r : ParseMarkup(text, markup, Color::White()))
        if (!r.markup) out.append(text.substr(r.begin, r.end - r.begin));
    return out;
}

}  // namespace engine
