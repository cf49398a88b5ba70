#include "device/scripted_dialog_answerer.h"

namespace device {

ScriptedDialogAnswerer::ScriptedDialogAnswerer(std::vector<ScriptedAnswer> answers)
    : answers_(std::move(answers)) {}

std::optional<DialogAnswer> ScriptedDialogAnswerer::Answer(const DialogRequest& request,
                                                           const std::atomic<bool>&) {
    std::lock_guard lock(mutex_);
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
        if (!it->match.empty() && request.title.find(it->match) == std::string::npos &&
            request.message.find(it->match) == std::string::npos)
            continue;
        const DialogAnswer answer = FitAnswer(it->answer, request.kind);
        if (!it->repeat) answers_.erase(it);
        return answer;
    }
    return std::nullopt;
}

void ScriptedDialogAnswerer::Add(ScriptedAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
}

std::size_t ScriptedDialogAnswerer::Remaining() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
}

}  // namespace device
