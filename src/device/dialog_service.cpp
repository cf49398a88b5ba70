/*
 * Shows dialogs by posting one task per dialog to the ui thread, where the answer is worked out
 * and the caller's callback runs. Show registers a dismissed flag under the new id in open_ and
 * shares it with the task; Dismiss and DismissAll only set that flag, and the task checks it
 * before asking for an answer and again afterwards. The mutex guards the labels, the answer
 * settings, the ids and the open dialogs, and is released before an answerer, a callback or the
 * journal is called.
 */
#include "device/dialog_service.h"

#include "device/journal.h"
#include "device/task_thread.h"

namespace device {

DialogService::DialogService(const DeviceProfile& profile, Journal& journal, TaskThread& uiThread)
    : journal_(journal),
      thread_(uiThread),
      delay_(profile.dialogDelay),
      scripted_(profile.dialogAnswers),
      default_(profile.dialogDefault) {}

DialogService::~DialogService() {
    DismissAll();
}

void DialogService::SetButtonLabels(std::string confirm, std::string cancel, std::string close) {
    JournalEntry e;
    e.kind = "dialog";
    e.className = "NativeDialog";
    e.method = "SetButtonLabels";
    // The array copies the labels, so it has to be built before the strings are moved into the
    // members below.
    e.args = base::Json::array({confirm, cancel, close});
    {
        std::lock_guard lock(mutex_);
        confirmLabel_ = std::move(confirm);
        cancelLabel_ = std::move(cancel);
        closeLabel_ = std::move(close);
    }
    journal_.Record(std::move(e));
}

DialogService::DialogId DialogService::Show(DialogRequest request, Callback onAnswer) {
    DialogId id;
    auto dismissed = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(mutex_);
        if (request.confirmLabel.empty()) request.confirmLabel = confirmLabel_;
        if (request.cancelLabel.empty()) request.cancelLabel = cancelLabel_;
        if (request.closeLabel.empty()) request.closeLabel = closeLabel_;
        id = nextId_++;
        // The map and the task own the flag together, so the task can still read it after erasing
        // the map entry.
        open_[id] = dismissed;
    }
    // Journaled before the task is posted, so the Show entry comes ahead of the dialog's Answer
    // entry even when the delay is zero.
    RecordShown("NativeDialog", id, request);

    thread_.Post(
        [this, id, dismissed, request = std::move(request), onAnswer = std::move(onAnswer)] {
            // Dismissed during the delay: no answerer is asked and no callback runs; only the
            // entry in open_ is dropped.
            if (dismissed->load()) {
                std::lock_guard lock(mutex_);
                open_.erase(id);
                return;
            }
            const DialogResolution resolution = ResolveWithSide(request, *dismissed);
            {
                std::lock_guard lock(mutex_);
                open_.erase(id);
            }
            // A dismissal while the answerer was blocking still wins over whatever answer it
            // returned.
            if (dismissed->load()) return;
            RecordAnswer("NativeDialog", id, request, resolution);
            if (onAnswer) onAnswer(resolution.answer);
        },
        delay_);
    return id;
}

DialogService::DialogId DialogService::ShowSubmit(std::string title, std::string message,
                                                  Callback onAnswer) {
    return Show({DialogKind::Submit, std::move(title), std::move(message), {}, {}, {}},
                std::move(onAnswer));
}

DialogService::DialogId DialogService::ShowConfirm(std::string title, std::string message,
                                                   Callback onAnswer) {
    return Show({DialogKind::Confirm, std::move(title), std::move(message), {}, {}, {}},
                std::move(onAnswer));
}

void DialogService::Dismiss(DialogId id) {
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        auto it = open_.find(id);
        if (it != open_.end()) {
            // The entry stays in open_ until the dialog's task removes it; an unknown or already
            // answered id leaves found false and journals nothing.
            it->second->store(true);
            found = true;
        }
    }
    if (!found) return;
    JournalEntry e;
    e.kind = "dialog";
    e.className = "NativeDialog";
    e.method = "Dismiss";
    e.args = base::Json::array({id});
    journal_.Record(std::move(e));
}

void DialogService::DismissAll() {
    std::lock_guard lock(mutex_);
    for (auto& [id, flag] : open_) flag->store(true);
}

void DialogService::SetInteractiveAnswerer(std::shared_ptr<DialogAnswerer> answerer) {
    std::lock_guard lock(mutex_);
    interactive_ = std::move(answerer);
}

void DialogService::SetDefaultAnswer(DialogAnswer answer) {
    std::lock_guard lock(mutex_);
    default_ = answer;
}

DialogAnswer DialogService::Resolve(const DialogRequest& request,
                                    const std::atomic<bool>& dismissed) {
    return ResolveWithSide(request, dismissed).answer;
}

DialogResolution DialogService::ResolveWithSide(const DialogRequest& request,
                                                const std::atomic<bool>& dismissed) {
    if (auto a = scripted_.Answer(request, dismissed)) return {*a, "profile"};
    // Copied under the lock and asked outside it: Answer may block for a long time, and the shared
    // pointer keeps the answerer alive if SetInteractiveAnswerer replaces it meanwhile.
    std::shared_ptr<DialogAnswerer> interactive;
    DialogAnswer fallback;
    {
        std::lock_guard lock(mutex_);
        interactive = interactive_;
        fallback = default_;
    }
    if (interactive) {
        if (auto a = interactive->Answer(request, dismissed))
            return {FitAnswer(*a, request.kind), "terminal"};
    }
    // With a default of Confirm, a submit dialog yields Close and a confirm dialog yields Confirm.
    return {FitAnswer(fallback, request.kind), "default"};
}

void DialogService::RecordShown(const std::string& className, std::uint64_t id,
                                const DialogRequest& request) {
    JournalEntry e;
    e.kind = "dialog";
    e.className = className;
    e.method = "Show";
    e.args = base::Json::array({DialogKindName(request.kind), request.title, request.message});
    e.result = id;
    journal_.Record(std::move(e));
}

void DialogService::RecordAnswer(const std::string& className, std::uint64_t id,
                                 const DialogRequest& request, const DialogResolution& resolution) {
    JournalEntry a;
    a.kind = "dialog";
    a.className = className;
    a.method = "Answer";
    a.args = base::Json::array({id, request.title, resolution.by});
    a.result = DialogAnswerName(resolution.answer);
    journal_.Record(std::move(a));
}

}  // namespace device
