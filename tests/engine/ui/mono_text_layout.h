/*
 * Lays out text with fixed-width boxes, so tests can work out positions by hand instead of
 * depending on a real font. Glyphs turns the text into one entry per code point, Generate places a
 * quad for each, and Lines counts the shown ones per line for Measure. Generate and Lines each
 * apply the wrapping rule, so a change to one must be made in the other, or lineCount and
 * printedSize will disagree. Wrap works separately, on text already stripped of markup.
 */
#pragma once
// A stand-in text layout for tests: every shown character is a box fontSize / 2 wide and
// fontSize high (plus characterSpacing), lines fontSize × lineSpacing + extraLineSpacing apart,
// wrapped by characters; markup characters and line breaks get empty quads. Text starts at
// the rectangle's top-left corner.

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/text_layout.h"
#include "engine/ui/text_markup.h"

namespace uitest {

class MonoTextLayout : public engine::UITextLayout {
  public:
    // Both flags are false for markup, and they are never both true.
    struct Glyph {
        bool shown;
        bool lineBreak;
    };

    void Generate(std::string_view text, const engine::UITextSettings& s,
                  engine::UITextLayoutResult& out) override {
        out.vertices.clear();
        float adv = Advance(s), lh = LineHeight(s);
        // Coordinates are relative to the pivot with y upwards: extents of 100x40 and a pivot of
        // (0.5, 0.5) give left -50 and top 20.
        float left = -s.pivot.x * s.extents.x, top = (1 - s.pivot.y) * s.extents.y;
        float x = 0;
        int line = 0;
        bool wrap = s.horizontalOverflow == engine::HorizontalWrapMode::Wrap;
        for (const Glyph& g : Glyphs(text, s)) {
            if (g.lineBreak) {
                // The empty quad keeps four vertices per code point, so the vertices of code point
                // i start at 4 * i.
                Quad(out, left + x, top - line * lh, 0, 0, s);
                x = 0;
                ++line;
                continue;
            }
            if (!g.shown) {
                Quad(out, left + x, top - line * lh, 0, 0, s);
                continue;
            }
            // The x > 0 test keeps a box wider than the rectangle from wrapping forever onto new
            // lines, and 0.001 absorbs rounding. With an advance of 10 and a width of 30, the
            // third box ends at 30 and stays; the fourth wraps.
            if (wrap && x > 0 && x + adv > s.extents.x + 0.001f) {
                x = 0;
                ++line;
            }
            // The spacing belongs to the advance, not the box, so it is taken off the width again.
            Quad(out, left + x, top - line * lh, adv - s.characterSpacing, lh, s);
            x += adv;
        }
        out.lineCount = line + 1;
        out.printedSize = Measure(text, s);
    }

    engine::Vector2 Measure(std::string_view text, const engine::UITextSettings& s) override {
        auto lines = Lines(text, s);
        float w = 0;
        for (int n : lines) w = std::max(w, n * Advance(s));
        // Empty text still measures one line high, with width 0. The width counts the spacing
        // after the last character too.
        return {w, lines.size() * LineHeight(s)};
    }

    bool Wrap(std::string_view text, const engine::UITextSettings& s,
              std::string& wrapped) override {
        // Character-wrapped lines, as many as fit the height.
        std::string plain = engine::StripMarkup(text, s.markup);
        int perLine = std::max(1, static_cast<int>((s.extents.x + 0.001f) / Advance(s)));
        // A height below one line gives 0, which no line count can meet, so the result is false
        // even for empty text.
        int maxLines = static_cast<int>((s.extents.y + 0.001f) / LineHeight(s));
        if (s.maxLineCount > 0) maxLines = std::min(maxLines, s.maxLineCount);
        wrapped.clear();
        int lines = 1, col = 0;
        for (char c : plain) {
            // Breaks only when another character arrives, so a full last line gets no trailing
            // break. With 3 per line, "abcdef" becomes "abc\ndef"; if only one line fits, it
            // returns false with "abc" in wrapped.
            if (c == '\n' || col == perLine) {
                if (lines == maxLines) return false;
                ++lines;
                col = 0;
                wrapped += '\n';
                // A real line break is already written; other characters still have to go on the
                // new line.
                if (c == '\n') continue;
            }
            wrapped += c;
            ++col;
        }
        return lines <= maxLines;
    }

  private:
    static float Advance(const engine::UITextSettings& s) {
        return s.fontSize * 0.5f + s.characterSpacing;
    }
    static float LineHeight(const engine::UITextSettings& s) {
        return s.fontSize * s.lineSpacing + s.extraLineSpacing;
    }
    static std::vector<Glyph> Glyphs(std::string_view text, const engine::UITextSettings& s) {
        std::vector<Glyph> out;
        for (const engine::TextRun& r : engine::ParseMarkup(text, s.markup, s.color))
            for (std::size_t i = r.begin; i < r.end; ++i)
                if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                    out.push_back({!r.markup && text[i] != '\n', !r.markup && text[i] == '\n'});
        return out;
    }
    std::vector<int> Lines(std::string_view text, const engine::UITextSettings& s) const {
        std::vector<int> lines{0};
        bool wrap = s.horizontalOverflow == engine::HorizontalWrapMode::Wrap;
        float adv = Advance(s);
        for (const Glyph& g : Glyphs(text, s)) {
            if (g.lineBreak) {
                lines.push_back(0);
                continue;
            }
            if (!g.shown) continue;
            // Compares the width after adding this character, matching the running x in Generate.
            if (wrap && lines.back() > 0 && (lines.back() + 1) * adv > s.extents.x + 0.001f)
                lines.push_back(0);
            ++lines.back();
        }
        return lines;
    }
    // The point (x, y) is the top-left corner and h extends downwards; zero sizes collapse all
    // four vertices onto it.
    static void Quad(engine::UITextLayoutResult& out, float x, float y, float w, float h,
                     const engine::UITextSettings& s) {
        // Top-left, top-right, bottom-right, bottom-left.
        out.vertices.push_back({{x, y, 0}, s.color, {0, 1}});
        out.vertices.push_back({{x + w, y, 0}, s.color, {1, 1}});
        out.vertices.push_back({{x + w, y - h, 0}, s.color, {1, 0}});
        out.vertices.push_back({{x, y - h, 0}, s.color, {0, 0}});
    }
};

}  // namespace uitest
