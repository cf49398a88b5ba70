/*
 * Spreads the letters of a text after its mesh is built. ModifyMesh reads the mesh as a triangle
 * stream, cuts it into Line ranges by counting characters, and writes the shifted corners back.
 * SetTextSpacing only stores the value and marks the vertices dirty.
 */
#include "ui/follow/text_spacing.h"

#include <string_view>
#include <vector>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"

namespace shell {

namespace {

// Code points per line of the text, split at each newline.
std::vector<int> LineLengths(std::string_view text) {
    std::vector<int> out{0};
    // UTF-8 continuation bytes (10xxxxxx) are skipped, so a three-byte character counts once.
    for (char c : text) {
        if (c == '\n')
            out.push_back(0);
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++out.back();
    }
    return out;
}

}  // namespace

void TextSpacing::SetTextSpacing(float spacing) {
    _textSpacing = spacing;
    if (engine::Graphic* g = graphic()) g->SetVerticesDirty();
}

void TextSpacing::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActive() || vh.currentVertCount() == 0) return;
    const auto* text = GetComponent<engine::Text>();
    if (!text) {
        engine::Log::Error("Missing Text component");
        return;
    }
    std::vector<engine::UIVertex> stream;
    vh.GetUIVertexStream(stream);
    const std::vector<int> lengths = LineLengths(text->text());
    // The +1 is the newline's own six vertices: "ab\ncd" gives 0 to 17 and 18 to 29. A lone line
    // gets it too, and the bounds check below drops the excess.
    std::vector<Line> lines;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (i == 0)
            lines.emplace_back(0, lengths[i] + 1);
        else if (i + 1 < lengths.size())
            lines.emplace_back(lines.back().EndVertexIndex() + 1, lengths[i] + 1);
        else
            lines.emplace_back(lines.back().EndVertexIndex() + 1, lengths[i]);
    }
    const int size = static_cast<int>(stream.size());
    for (const Line& line : lines) {
        for (int j = line.StartVertexIndex() + 6; j <= line.EndVertexIndex(); ++j) {
            if (j < 0 || j >= size) continue;
            engine::UIVertex v = stream[static_cast<std::size_t>(j)];
            v.position.x += _textSpacing * static_cast<float>((j - line.StartVertexIndex()) / 6);
            stream[static_cast<std::size_t>(j)] = v;
            // Six stream vertices share four corners: 0, 1, 2 and 4 map to corners 0 to 3, while 3
            // and 5 are repeats. Stream vertex 10 is corner 4 * 1 + 3 = 7.
            const int k = j % 6;
            if (k <= 2)
                vh.SetUIVertex(v, 4 * (j / 6) + k);
            else if (k == 4)
                vh.SetUIVertex(v, 4 * (j / 6) + 3);
        }
    }
}

}  // namespace shell
