#pragma once
// Colour and style tags inside texts: <color=#ff0000>red</color> in canvas texts (RichText),
// [ff0000]red[-] in toolkit labels (BBCode). ParseMarkup splits a text into runs, each either
// markup (the tag's own characters) or shown characters with the style in force.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/ui/text_layout.h"

namespace engine {

struct TextRun {
    // Byte range in the text, and the index of its first code point.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t firstCodePoint = 0;
    bool markup = false;
    Color color{1, 1, 1, 1};
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // 0: the text's own size.
    int size = 0;
};

// Runs covering the whole text in order; with TextMarkup::None one run of everything. A tag
// that is not well formed is shown as text.
std::vector<TextRun> ParseMarkup(std::string_view text, TextMarkup markup, Color baseColor);
// The text without its tags.
std::string StripMarkup(std::string_view text, TextMarkup markup);
// Code points of UTF-8 text (a stray byte counts as one).
std::size_t CodePointCount(std::string_view text);

}  // namespace engine
