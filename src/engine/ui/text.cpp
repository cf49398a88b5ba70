/*
 * Builds the mesh of a text element from its string, font and layout settings. Setters only mark
 * the element dirty; OnPopulateMesh later gathers the settings, lays the text out and emits one
 * quad per character. It also records the font, atlas generation and screen scale it used, which
 * MeshOutOfDate compares with the current ones. The measuring functions use the same settings and
 * the same shortened text as the mesh.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_math.h"

namespace engine {

void Text::SetText(std::string value) {
    if (value == text_) return;
    text_ = std::move(value);
    // A new text may be too long again and deserves its own warning.
    longTextWarned_ = false;
    SetVerticesDirty();
}

void Text::SetFont(Font* f) {
    font_ = Handle<Font>(f);
    SetAllDirty();
}

// Can still be null, when no font is set and no app is running, so callers check the result.
Font* Text::activeFont() const {
    if (Font* f = font_.Get()) return f;
    App* app = App::Current();
    return app ? app->BuiltInFont() : nullptr;
}

void Text::SetFontSize(int size) {
    // Clamped before the comparison, so asking for 0 at size 1 changes nothing.
    size = std::max(1, size);
    if (size == fontSize_) return;
    fontSize_ = size;
    SetVerticesDirty();
}

Texture2D* Text::mainTexture() const {
    // A texture on the material takes precedence over the font's atlas.
    if (Material* m = material(); m && m->mainTexture()) return m->mainTexture();
    Font* f = activeFont();
    return f ? f->AtlasTexture() : nullptr;
}

float Text::PixelScale() const {
    Canvas* c = canvas();
    if (!c) return 1;
    const Canvas* root = c->rootCanvas();
    // Measures how many screen pixels one local unit along x covers, by projecting both of its
    // ends.
    const Affine m = Affine::LocalToWorld(GetTransform());
    const Vector2 a = root->WorldToScreen(m.MultiplyPoint({0, 0, 0}));
    const Vector2 b = root->WorldToScreen(m.MultiplyPoint({1, 0, 0}));
    const float s = (b - a).Magnitude();
    // A collapsed or non-finite projection falls back to 1, so the layout never gets a useless
    // scale.
    return s > 1e-4f && std::isfinite(s) ? s : 1;
}

TextSettings Text::GenerationSettings() const {
    TextSettings s;
    s.font = activeFont();
    s.fontSize = static_cast<float>(fontSize_);
    s.fontStyle = fontStyle;
    s.lineSpacing = lineSpacing;
    s.richText = supportRichText;
    s.alignment = alignment;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    s.color = color();
    if (RectTransform* rt = rectTransform()) s.rect = rt->GetRect();
    if (resizeTextForBestFit) {
        // Sizes 10 and 40 give a range of 10 to 40. A minimum above the maximum gives way: 40 and
        // 20 fit at 20 only.
        const int lo = std::max(1, std::min(resizeTextMinSize, resizeTextMaxSize));
        s.fit = TextFit::Shrink;
        s.minFontSize = static_cast<float>(lo);
        s.fontSize = static_cast<float>(std::max(lo, resizeTextMaxSize));
    }
    s.scaleFactor = PixelScale();
    return s;
}

// The view points into text_, so it must not be kept across a change of the text.
std::string_view Text::ShownText() const {
    const std::string_view shown = text_;
    // Bytes are at least as many as code points, so only a long text needs the count.
    if (shown.size() <= TextLayout::kMaxCharacters) return shown;
    const std::size_t cut = TextGenerator::PrefixBytes(shown, TextLayout::kMaxCharacters);
    if (cut >= shown.size()) return shown;
    if (!longTextWarned_) {
        longTextWarned_ = true;
        std::string path = Owner().Name();
        for (const SceneObject* o = Owner().Parent(); o; o = o->Parent())
            path = o->Name() + "/" + path;
        Log::Warning("Text '" + path + "': its text of " + std::to_string(text_.size()) +
                     " bytes is shown only up to its first " +
                     std::to_string(TextLayout::kMaxCharacters) + " characters");
    }
    return shown.substr(0, cut);
}

int Text::FittedFontSize() const {
    if (!resizeTextForBestFit) return fontSize_;
    const TextSettings s = GenerationSettings();
    if (!s.font) return static_cast<int>(s.fontSize);
    return static_cast<int>(std::lround(TextGenerator::Layout(ShownText(), s).fontSize));
}

float Text::preferredWidth() const {
    TextSettings s = GenerationSettings();
    if (!s.font) return 0;
    // Best fit has put its largest size here, while the preferred size is measured at the set font
    // size.
    s.fontSize = static_cast<float>(fontSize_);
    return TextGenerator::PreferredWidth(ShownText(), s);
}

float Text::preferredHeight() const {
    TextSettings s = GenerationSettings();
    if (!s.font) return 0;
    s.fontSize = static_cast<float>(fontSize_);
    return TextGenerator::PreferredHeight(ShownText(), s);
}

bool Text::MeshOutOfDate() const {
    // Font and atlas come first because they can change without the transform changing, which the
    // shortcut below relies on.
    const Font* f = activeFont();
    if (f != builtFont_ || (f && f->AtlasGeneration() != builtGeneration_)) return true;
    if (!f || scaleCheckedAt_ == GetTransform().ChangeCount()) return false;
    // A moved text keeps its mesh unless it now shows at another size on the screen.
    scaleCheckedAt_ = GetTransform().ChangeCount();
    // Compared with the scale of the built mesh, not the last one checked, so slow zooming adds up
    // until it passes 1%. The change count is already stored, so this difference is reported once
    // per change.
    return std::abs(PixelScale() - builtScale_) > builtScale_ * 0.01f;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    const TextSettings s = GenerationSettings();
    // Recorded before the early return, so an empty text also counts as up to date.
    builtFont_ = s.font;
    builtScale_ = s.scaleFactor;
    scaleCheckedAt_ = GetTransform().ChangeCount();
    builtGeneration_ = s.font ? s.font->AtlasGeneration() : 0;
    if (!s.font || text_.empty()) return;
    const TextLayout layout = TextGenerator::Layout(ShownText(), s);
    // Read again in case the layout itself changed the atlas; the older number would make the new
    // mesh look out of date.
    builtGeneration_ = s.font->AtlasGeneration();
    const std::vector<TextVertex> stream = layout.VertexStream();
    // Stream vertices 0, 1, 2 and 4 of each character are its quad's four corners.
    for (std::size_t i = 0; i + 5 < stream.size(); i += 6) {
        UIVertex quad[4];
        const std::size_t corner[4] = {0, 1, 2, 4};
        for (int k = 0; k < 4; ++k) {
            const TextVertex& v = stream[i + corner[k]];
            quad[k] = {{v.position.x, v.position.y, 0}, v.color, v.uv};
        }
        vh.AddUIVertexQuad(quad);
    }
}

}  // namespace engine
