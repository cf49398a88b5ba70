#pragma once
// A native dialog as the app asks for it, and the player's answer.

#include <string>
#include <utility>

namespace device {

// Submit: one button (close) that acknowledges a message. Confirm: confirm and cancel.
enum class DialogKind { Submit, Confirm };
// Cancel is also what dismissing a dialog without a button (the back key) gives.
enum class DialogAnswer { Confirm, Cancel, Close };

struct DialogRequest {
    DialogKind kind = DialogKind::Confirm;
    std::string title;
    std::string message;
    // Empty labels are filled in from the dialog service's button labels.
    std::string confirmLabel;
    std::string cancelLabel;
    std::string closeLabel;
};

// An answer and the side that gave it: "profile" (the profile's scripted answers), "terminal"
// (the prompt), "default" (the profile's default answer), or another answerer's name.
struct DialogResolution {
    DialogResolution(DialogAnswer a = DialogAnswer::Cancel, std::string side = {})
        : answer(a), by(std::move(side)) {}
    DialogAnswer answer;
    std::string by;
};

const char* DialogKindName(DialogKind kind);
const char* DialogAnswerName(DialogAnswer answer);
// What an answer means on a dialog of `kind`: the positive answer of a submit dialog is its
// close button, a close of a confirm dialog dismisses it (cancel).
DialogAnswer FitAnswer(DialogAnswer answer, DialogKind kind);

}  // namespace device
