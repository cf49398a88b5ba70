/*
 * Turns a list of GUI commands into draw calls for filled rectangles and text. The commands run in
 * order against a stack of groups: a Begin pushes one, an End pops it, and the top one supplies
 * the origin, cursor and clip for whatever follows. Automatic calls are measured first and then
 * placed at the cursor, which moves on; fixed ones count from the origin. Layout works in GUI
 * coordinates with y downwards, and rectangles are flipped to the screen's upward y only for
 * drawing and clipping.
 */
#include "engine/raster/gui_draw_source.h"

#include <algorithm>

#include "engine/text/font.h"
#include "engine/text/text_layout.h"

namespace engine {

namespace {

using K = GuiCommand::Kind;

constexpr float kLabelPadding = 2;
constexpr float kButtonPadding = 6;
constexpr float kSpacing = 4;

Color Mul(Color a, Color b) {
    return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// One level of nesting. The cursor is relative to origin, not to the screen, and clip is in screen
// coordinates while area is in GUI ones.
struct Group {
    Rect area;       // room of the group, GUI coordinates
    Vector2 origin;  // where fixed-rectangle calls count from
    Vector2 cursor;  // next automatic position
    bool horizontal = false;
    bool scroll = false;
    float extent = 0;  // across the direction: the tallest (horizontal) or widest (vertical)
    ClipRegion clip;
};

class Painter {
  public:
    Painter(DrawList& out, const DrawTarget& target, Font* font)
        : out_(out), target_(target), font_(font) {}

    void Run(const std::vector<GuiCommand>& commands) {
        Group screen;
        screen.area =
            Rect(0, 0, static_cast<float>(target_.width), static_cast<float>(target_.height));
        // This base group is never popped, so stack_.back() is valid for every command.
        stack_.push_back(screen);
        for (const GuiCommand& c : commands) Command(c);
    }

  private:
    // GUI rectangle to screen rectangle.
    Rect ToScreen(const Rect& r) const {
        // Flips y and moves the anchor to the lower edge: on a target 600 high, a rectangle at y
        // 10 with height 20 lands at 570.
        return Rect(r.x, static_cast<float>(target_.height) - r.y - r.height, r.width, r.height);
    }

    void Fill(const Rect& guiRect, Color color, const ClipRegion& clip) {
        // Callers may pass insets that have shrunk below zero; those end here without a draw call.
        if (color.a <= 0 || guiRect.width <= 0 || guiRect.height <= 0) return;
        const Rect r = ToScreen(guiRect);
        DrawCall& call = out_.Add();
        call.color = color;
        call.clip = clip;
        // The vertices stay white because the colour is carried by the call.
        call.vertices = {{{r.XMin(), r.YMin()}, {0, 0}, Color::White()},
                         {{r.XMax(), r.YMin()}, {1, 0}, Color::White()},
                         {{r.XMax(), r.YMax()}, {1, 1}, Color::White()},
                         {{r.XMin(), r.YMax()}, {0, 1}, Color::White()}};
        // Two triangles sharing the diagonal from corner 0 to corner 2.
        call.indices = {0, 1, 2, 2, 3, 0};
    }

    TextSettings Settings(const GuiStyle& style, const Rect& guiRect, float padding,
                          Color tint) const {
        TextSettings s;
        s.font = font_;
        s.fontSize = static_cast<float>(style.EffectiveFontSize());
        s.fontStyle = style.fontStyle;
        s.alignment = style.alignment;
        const Rect r = ToScreen(guiRect);
        // Padding comes off both sides: a width of 100 with padding 2 leaves 96. The clamp keeps
        // narrow rectangles from going negative.
        s.rect = Rect(r.x + padding, r.y + padding, std::max(0.0f, r.width - 2 * padding),
                      std::max(0.0f, r.height - 2 * padding));
        s.horizontalOverflow =
            style.wordWrap ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow;
        // Text taller than its rectangle is not cut by the layout; the clip region is what bounds
        // it.
        s.verticalOverflow = VerticalWrapMode::Overflow;
        s.richText = style.richText;
        s.color = Mul(style.normalTextColor, tint);
        return s;
    }

    void Text(const std::string& text, const GuiStyle& style, const Rect& guiRect, float padding,
              Color tint, const ClipRegion& clip) {
        // Without a font the text is skipped, while backgrounds and borders are still filled.
        if (!font_ || text.empty()) return;
        TextSettings s = Settings(style, guiRect, padding, tint);
        TextLayout layout = TextGenerator::Layout(text, s);
        // Checked before Add(), so text without quads leaves no empty call in the list.
        if (layout.quads.empty()) return;
        DrawCall& call = out_.Add();
        call.clip = clip;
        layout.AppendTo(call, Vector2{0, 0});
    }

    // The size an automatic call asks for in its group.
    Vector2 Wanted(const GuiCommand& c, const GuiStyle& style, bool horizontal, float room) {
        const float padding = c.kind == K::Button ? kButtonPadding : kLabelPadding;
        // An estimate for when the font is missing or reports no line height: size 10 gives 12.
        float lineHeight = static_cast<float>(style.EffectiveFontSize()) * 1.2f;
        if (font_) {
            const FontMetrics m = font_->Metrics(style.EffectiveFontSize());
            if (m.lineHeight > 0) lineHeight = m.lineHeight;
        }
        // With nothing to measure, a row item is as wide as its padding and a column item takes
        // the whole room; both are still one line high.
        if (!font_ || c.text.empty())
            return {horizontal ? 2 * padding : room, lineHeight + 2 * padding};
        // The height of 10000 keeps the rectangle from limiting the measurement; only the width
        // matters here.
        TextSettings s = Settings(style, Rect(0, 0, room, 10000), padding, Color::White());
        // In a row the text decides the width, which may exceed the room left; in a column the
        // room decides it.
        if (horizontal) {
            const float w = TextGenerator::PreferredWidth(c.text, s) + 2 * padding;
            return {w,
                    std::max(lineHeight, TextGenerator::PreferredHeight(c.text, s)) + 2 * padding};
        }
        s.rect.width = std::max(0.0f, room - 2 * padding);
        // Only wrapped text is measured for height in a column; other text counts as one line.
        const float h = style.wordWrap ? TextGenerator::PreferredHeight(c.text, s) : lineHeight;
        return {room, std::max(lineHeight, h) + 2 * padding};
    }

    // Returns the rectangle at the cursor, then moves the cursor along the group's direction. In a
    // row, items of 40x16 and 30x20 start at x 0 and 44, and leave the cursor at 78 and extent at
    // 20.
    Rect Place(Vector2 size) {
        Group& g = stack_.back();
        const Rect r(g.origin.x + g.cursor.x, g.origin.y + g.cursor.y, size.x, size.y);
        if (g.horizontal) {
            g.cursor.x += size.x + kSpacing;
            g.extent = std::max(g.extent, size.y);
        } else {
            g.cursor.y += size.y + kSpacing;
            g.extent = std::max(g.extent, size.x);
        }
        return r;
    }

    // Width left up to the group's right edge. In a column the cursor's x stays 0, so each item
    // sees the full width.
    float Room() const {
        const Group& g = stack_.back();
        return std::max(0.0f, g.area.XMax() - g.origin.x - g.cursor.x);
    }

    static GuiStyle StyleOf(const GuiCommand& c) {
        if (c.style) return *c.style;
        switch (c.kind) {
            case K::Box:
                return GuiStyle::Box();
            case K::Button:
            case K::Toggle:
                return GuiStyle::Button();
            default:
                return GuiStyle::Label();
        }
    }

    // The first switch handles groups and spaces and returns; commands that paint fall through to
    // get a rectangle and then reach the second switch.
    void Command(const GuiCommand& c) {
        // This reference dies when the stack grows or shrinks, so each Begin reads what it needs
        // before pushing, and the clip is copied.
        Group& g = stack_.back();
        const ClipRegion clip = g.clip;
        switch (c.kind) {
            case K::BeginArea: {
                Group a;
                // Counts from the parent's origin and ignores its cursor: an area at (10, 20) in a
                // group with origin (100, 50) starts at (110, 70).
                a.area =
                    Rect(g.origin.x + c.rect.x, g.origin.y + c.rect.y, c.rect.width, c.rect.height);
                a.origin = a.area.Position();
                a.clip = Intersect(clip, ToScreen(a.area));
                stack_.push_back(a);
                return;
            }
            case K::BeginScrollView: {
                // The rest of the group's room, moved by the scroll position.
                Group v;
                const float top = g.origin.y + g.cursor.y;
                v.area = Rect(g.origin.x + g.cursor.x, top,
                              std::max(0.0f, g.area.XMax() - g.origin.x - g.cursor.x),
                              std::max(0.0f, g.area.YMax() - top));
                // Here the command's rect holds the scroll position. With the view's top at 50 and
                // a scroll of 30 the origin is 20, so content 30 down appears at the top edge.
                v.origin = {v.area.x - c.rect.x, v.area.y - c.rect.y};
                // The area moves with the origin, so Room() still gives the visible width. The
                // large height leaves nested groups room below the visible part.
                v.area = Rect(v.origin.x, v.origin.y, v.area.width, 1e6f);
                // The clip is built from the unscrolled rectangle, so the window stays put while
                // its content moves.
                v.clip = Intersect(
                    clip, ToScreen(Rect(g.origin.x + g.cursor.x, top,
                                        std::max(0.0f, g.area.XMax() - g.origin.x - g.cursor.x),
                                        std::max(0.0f, g.area.YMax() - top))));
                v.scroll = true;
                stack_.push_back(v);
                return;
            }
            case K::BeginHorizontal:
            case K::BeginVertical: {
                Group inner;
                inner.horizontal = c.kind == K::BeginHorizontal;
                // Starts at the parent's cursor, which moves only at the matching End, when the
                // used size is known.
                inner.origin = {g.origin.x + g.cursor.x, g.origin.y + g.cursor.y};
                inner.area = Rect(inner.origin.x, inner.origin.y,
                                  std::max(0.0f, g.area.XMax() - inner.origin.x),
                                  std::max(0.0f, g.area.YMax() - inner.origin.y));
                // The clip is not narrowed, so items that outgrow the group are still drawn.
                inner.clip = clip;
                stack_.push_back(inner);
                return;
            }
            case K::EndArea:
            case K::EndScrollView:
            case K::EndHorizontal:
            case K::EndVertical: {
                // A surplus End is ignored, which protects the base group.
                if (stack_.size() <= 1) return;
                const Group done = stack_.back();
                stack_.pop_back();
                if (c.kind == K::EndHorizontal || c.kind == K::EndVertical) {
                    // The group takes its used size in its parent.
                    const Vector2 used = done.horizontal ? Vector2{done.cursor.x, done.extent}
                                                         : Vector2{done.extent, done.cursor.y};
                    // Comes after the pop, so it is the parent's cursor that advances, by the
                    // finished group's size as if it were a single item.
                    Place(used);
                }
                return;
            }
            case K::Space:
                // Moves along the group's direction by the exact amount, without the usual
                // spacing.
                if (g.horizontal)
                    g.cursor.x += c.amount;
                else
                    g.cursor.y += c.amount;
                return;
            case K::FlexibleSpace:
                return;
            default:
                break;
        }

        const GuiStyle style = StyleOf(c);
        Rect r;
        if (c.layout) {
            // Size and room are worked out from the cursor before Place() moves it.
            r = Place(Wanted(c, style, g.horizontal, Room()));
        } else {
            // A fixed rectangle neither reads nor moves the cursor, so it may overlap automatic
            // items.
            r = Rect(g.origin.x + c.rect.x, g.origin.y + c.rect.y, c.rect.width, c.rect.height);
        }
        switch (c.kind) {
            case K::DrawRect:
                Fill(r, c.color, clip);
                break;
            case K::Label:
                Text(c.text, style, r, kLabelPadding, c.color, clip);
                break;
            case K::Box:
                // The background is added ahead of the text, so the text follows it in the draw
                // list.
                Fill(r, Mul(Color(0.1f, 0.1f, 0.1f, 0.6f), c.color), clip);
                Text(c.text, style, r, kLabelPadding, c.color, clip);
                break;
            case K::Button:
                Fill(r, Mul(Color(0.55f, 0.55f, 0.55f, 0.9f), c.color), clip);
                // Inset by one on each side, so the first fill remains as a thin border. A set
                // value picks the darker face.
                Fill(Rect(r.x + 1, r.y + 1, r.width - 2, r.height - 2),
                     Mul(c.value ? Color(0.2f, 0.2f, 0.2f, 0.95f)
                                 : Color(0.32f, 0.32f, 0.32f, 0.95f),
                         c.color),
                     clip);
                Text(c.text, style, r, kLabelPadding, c.color, clip);
                break;
            case K::Toggle: {
                // The box is at most 14 wide and centred vertically: in a row 20 high it starts 3
                // down.
                const float side = std::min(14.0f, r.height);
                const Rect box(r.x, r.y + (r.height - side) / 2, side, side);
                Fill(box, Mul(Color(0.55f, 0.55f, 0.55f, 1), c.color), clip);
                Fill(Rect(box.x + 1, box.y + 1, side - 2, side - 2),
                     Mul(Color(0.2f, 0.2f, 0.2f, 1), c.color), clip);
                // The mark sits 3 inside the box, 8 wide for a box of 14. At a side of 6 or less
                // nothing is left and Fill() skips it.
                if (c.value)
                    Fill(Rect(box.x + 3, box.y + 3, side - 6, side - 6),
                         Mul(Color(0.9f, 0.9f, 0.9f, 1), c.color), clip);
                // A copy, so the text can be aligned left beside the box whatever the style says.
                GuiStyle ts = style;
                ts.alignment = TextAnchor::MiddleLeft;
                Text(c.text, ts, Rect(r.x + side + 4, r.y, r.width - side - 4, r.height),
                     kLabelPadding, c.color, clip);
                break;
            }
            default:
                break;
        }
    }

    // The overlap of both regions: 0 to 100 with 80 to 150 leaves 80 to 100. Regions that do not
    // meet give a clip of zero size that is still enabled, which differs from having no clip.
    static ClipRegion Intersect(const ClipRegion& outer, const Rect& r) {
        ClipRegion c;
        c.enabled = true;
        if (!outer.enabled) {
            c.rect = r;
            return c;
        }
        const float x0 = std::max(outer.rect.XMin(), r.XMin());
        const float y0 = std::max(outer.rect.YMin(), r.YMin());
        const float x1 = std::min(outer.rect.XMax(), r.XMax());
        const float y1 = std::min(outer.rect.YMax(), r.YMax());
        c.rect = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
        return c;
    }

    // Held by reference, so a Painter must not outlive the list and target it was given.
    DrawList& out_;
    const DrawTarget& target_;
    Font* font_;
    std::vector<Group> stack_;
};

}  // namespace

void GuiDrawSource::Draw(const std::vector<GuiCommand>& commands, DrawList& out,
                         const DrawTarget& target, Font* font) {
    if (commands.empty() || target.width <= 0 || target.height <= 0) return;
    // A new Painter for each call starts with an empty stack, so groups left open do not leak into
    // the next one.
    Painter(out, target, font).Run(commands);
}

}  // namespace engine
