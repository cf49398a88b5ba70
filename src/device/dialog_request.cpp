/*
 * Turns dialog kinds and answers into the words the journal shows, and fits an answer to the
 * buttons its dialog has.
 */
#include "device/dialog_request.h"

namespace device {

const char* DialogKindName(DialogKind kind) {
    return kind == DialogKind::Submit ? "submit" : "confirm";
}

const char* DialogAnswerName(DialogAnswer answer) {
    switch (answer) {
        case DialogAnswer::Confirm:
            return "confirm";
        case DialogAnswer::Cancel:
            return "cancel";
        case DialogAnswer::Close:
            return "close";
    }
    return "cancel";
}

DialogAnswer FitAnswer(DialogAnswer answer, DialogKind kind) {
    // On a submit dialog both Confirm and Close come out as Close; Cancel stays Cancel, so a
    // dismissal can still be told apart.
    if (kind == DialogKind::Submit)
        return answer == DialogAnswer::Cancel ? DialogAnswer::Cancel : DialogAnswer::Close;
    return answer == DialogAnswer::Confirm ? DialogAnswer::Confirm : DialogAnswer::Cancel;
}

}  // namespace device
