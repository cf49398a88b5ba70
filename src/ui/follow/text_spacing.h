#pragma once
// Letter spacing for a canvas text: a mesh effect that moves the k-th character of every line
// k × _textSpacing (the text's local units) to the right, so the first character of each line
// stays. Lines are the text split at its newlines; the text's vertex stream has six vertices
// per character of the source text, the newline included.

#include "engine/class_description.h"
#include "engine/ui/graphic.h"
#include "engine/ui/vertex_helper.h"

namespace shell {

class TextSpacing : public engine::BaseMeshEffect {
  public:
    // One line's part of the vertex stream: `length` characters from `start`.
    class Line {
      public:
        Line(int startVertexIndex, int length)
            : start_(startVertexIndex),
              end_(startVertexIndex + length * 6 - 1),
              count_(length * 6) {}
        int StartVertexIndex() const { return start_; }
        int EndVertexIndex() const { return end_; }
        int VertexCount() const { return count_; }

      private:
        int start_;
        int end_;
        int count_;
    };

    float _textSpacing = 0;

    void ModifyMesh(engine::VertexHelper& vh) override;

    template <class D>
    static void Describe(D& d) {
        d.Name("TextSpacing").Base(engine::kClass<engine::BaseMeshEffect>);
        d.Property("_textSpacing", &TextSpacing::textSpacing, &TextSpacing::SetTextSpacing);
    }

    float textSpacing() const { return _textSpacing; }
    // Rebuilds the text with the new spacing.
    void SetTextSpacing(float spacing);
};

}  // namespace shell
