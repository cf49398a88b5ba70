/*
 * Collects the drawing commands of one pass and hands simulated clicks to the buttons drawn in it.
 * Commands build up in current_ and move to last_ in EndPass, so readers still see a finished pass
 * while the next one is drawn. Clicks move from queued_ to offered_ in BeginPass, so one queued
 * during a pass waits for the next.
 */
#include "engine/gui_recorder.h"

#include <algorithm>

namespace engine {

void GuiRecorder::QueueClick(Vector2 point) {
    queued_.push_back({point, {}});
}

void GuiRecorder::QueueClick(std::string buttonText) {
    queued_.push_back({std::nullopt, std::move(buttonText)});
}

void GuiRecorder::BeginPass() {
    inPass_ = true;
    current_.clear();
    color_ = Color::White();
    offered_ = std::move(queued_);
    queued_.clear();
}

void GuiRecorder::EndPass() {
    inPass_ = false;
    last_ = std::move(current_);
    current_.clear();
    // A click no button took is gone, as a tap on empty screen is.
    offered_.clear();
    ++passes_;
}

void GuiRecorder::Record(GuiCommand command) {
    if (!inPass_) return;
    current_.push_back(std::move(command));
}

bool GuiRecorder::Pressed(const Rect& rect, const std::string& text, bool layout) {
    if (!inPass_) return false;
    for (auto it = offered_.begin(); it != offered_.end(); ++it) {
        // A point needs a fixed rectangle around it; a text click needs the exact text, laid out
        // or not.
        bool hit = it->point ? (!layout && rect.Contains(*it->point)) : it->text == text;
        if (hit) {
            offered_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> GuiRecorder::Texts() const {
    std::vector<std::string> out;
    for (auto& c : last_) {
        using K = GuiCommand::Kind;
        if (c.kind == K::Label || c.kind == K::Box || c.kind == K::Button || c.kind == K::Toggle)
            out.push_back(c.text);
    }
    return out;
}

bool GuiRecorder::Drew(std::string_view text) const {
    auto t = Texts();
    return std::find(t.begin(), t.end(), text) != t.end();
}

}  // namespace engine
