#pragma once
// Who answers a native dialog on the stand-in phone: the profile's scripted answers, a person
// at the terminal, or a test. The dialog service asks its answerers in turn; the first one with
// an answer wins.

#include <atomic>
#include <optional>

#include "device/dialog_request.h"

namespace device {

class DialogAnswerer {
  public:
    virtual ~DialogAnswerer() = default;
    // The answer, or nullopt when this answerer has none (the next one is asked). Runs off the
    // main thread and may block until the player answers, but must give up soon after
    // `dismissed` turns true (the app closed the dialog, or the device shuts down).
    virtual std::optional<DialogAnswer> Answer(const DialogRequest& request,
                                               const std::atomic<bool>& dismissed) = 0;
};

}  // namespace device
