#pragma once
// Answers dialogs from a list (the device profile's "dialogs.answers"): the first unused entry
// whose text occurs in the dialog's title or message answers it and is used up, unless it
// repeats.

#include <mutex>
#include <vector>

#include "device/device_profile.h"
#include "device/dialog_answerer.h"

namespace device {

class ScriptedDialogAnswerer : public DialogAnswerer {
  public:
    explicit ScriptedDialogAnswerer(std::vector<ScriptedAnswer> answers = {});

    std::optional<DialogAnswer> Answer(const DialogRequest& request,
                                       const std::atomic<bool>& dismissed) override;
    void Add(ScriptedAnswer answer);
    std::size_t Remaining() const;

  private:
    mutable std::mutex mutex_;
    std::vector<ScriptedAnswer> answers_;
};

}  // namespace device
