#pragma once
// The native dialog service of the stand-in phone: message dialogs with a title, a text and
// buttons, shown one at a time and answered on the device's "ui" thread (as a real phone's
// dialog answers on its own UI thread, not on the game's main thread). The answer comes from,
// in turn: the profile's scripted answers, the interactive answerer (the terminal prompt when
// standard input is a terminal), and the profile's default answer (cancel unless set).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "device/device_profile.h"
#include "device/dialog_answerer.h"
#include "device/scripted_dialog_answerer.h"

namespace device {

class Journal;
class TaskThread;

class DialogService {
  public:
    // Called on the ui thread with the answer, fitted to the dialog's kind.
    using Callback = std::function<void(DialogAnswer answer)>;
    using DialogId = std::uint64_t;

    DialogService(const DeviceProfile& profile, Journal& journal, TaskThread& uiThread);
    ~DialogService();

    // The labels of the buttons, for dialogs that do not bring their own.
    void SetButtonLabels(std::string confirm, std::string cancel, std::string close);

    // Shows the dialog; `onAnswer` runs on the ui thread once it is answered. Empty labels of
    // the request take the service's.
    DialogId Show(DialogRequest request, Callback onAnswer);
    DialogId ShowSubmit(std::string title, std::string message, Callback onAnswer);
    DialogId ShowConfirm(std::string title, std::string message, Callback onAnswer);
    // Closes a dialog that has not been answered yet; its callback is not called.
    void Dismiss(DialogId id);
    // Dismisses every open dialog (the device does this before shutting down).
    void DismissAll();

    // The answerer asked after the scripted answers; nullptr for none.
    void SetInteractiveAnswerer(std::shared_ptr<DialogAnswerer> answerer);
    ScriptedDialogAnswerer& Scripted() { return scripted_; }
    void SetDefaultAnswer(DialogAnswer answer);

    // The whole chain for one request, on the calling thread (the ui thread uses it; other
    // callers already off the main thread may too).
    DialogAnswer Resolve(const DialogRequest& request, const std::atomic<bool>& dismissed);
    // The same, with the side that answered ("profile", "terminal" or "default").
    DialogResolution ResolveWithSide(const DialogRequest& request,
                                     const std::atomic<bool>& dismissed);

    // Journals a dialog shown by the app rather than by this service (the confirm dialog of
    // the loading screen, kind "dialog", class `className`) with the id it is known by, and
    // later its answer with the side that gave it, as the service journals its own.
    void RecordShown(const std::string& className, std::uint64_t id, const DialogRequest& request);
    void RecordAnswer(const std::string& className, std::uint64_t id, const DialogRequest& request,
                      const DialogResolution& resolution);

  private:
    Journal& journal_;
    TaskThread& thread_;
    double delay_;
    ScriptedDialogAnswerer scripted_;
    mutable std::mutex mutex_;
    std::shared_ptr<DialogAnswerer> interactive_;
    DialogAnswer default_;
    std::string confirmLabel_ = "OK";
    std::string cancelLabel_ = "Cancel";
    std::string closeLabel_ = "OK";
    DialogId nextId_ = 1;
    std::map<DialogId, std::shared_ptr<std::atomic<bool>>> open_;
};

}  // namespace device
