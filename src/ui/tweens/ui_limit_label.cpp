#include "ui/tweens/ui_limit_label.h"

#include <string>

namespace shell {

void UILimitLabel::limit() {
    std::string wrapped;
    if (Wrap(text, wrapped)) {
        SetText(wrapped);
        return;
    }
    // The last character, not its last byte: a cut inside a UTF-8 sequence would show garbage.
    std::size_t end = wrapped.size();
    if (end > 0) {
        --end;
        while (end > 0 && (static_cast<unsigned char>(wrapped[end]) & 0xC0) == 0x80) --end;
    }
    wrapped.resize(end);
    SetText(wrapped + kEllipsis);
}

}  // namespace shell
