#pragma once
// Asks a person at the terminal: prints the dialog and its buttons, reads a line. For a
// confirm dialog "1", "y", "yes", "ok", "confirm" or the confirm label confirm, "2", "n",
// "no", "cancel" or the cancel label cancel, anything else asks again; for a submit dialog any
// line presses its button. End of input gives no answer (the next answerer decides).
//
// Reads with poll so a dismissed dialog or a shutting-down device never leaves a thread stuck
// in read(). The descriptors are not owned.

#include <string>

#include "device/dialog_answerer.h"

namespace device {

class TerminalDialogAnswerer : public DialogAnswerer {
  public:
    explicit TerminalDialogAnswerer(int inFd = 0, int outFd = 2);

    std::optional<DialogAnswer> Answer(const DialogRequest& request,
                                       const std::atomic<bool>& dismissed) override;

    // Whether standard input is a terminal (where this answerer makes sense).
    static bool StdinIsTerminal();

  private:
    void Write(const std::string& text) const;
    // One line without its end; nullopt at end of input or when dismissed.
    std::optional<std::string> ReadLine(const std::atomic<bool>& dismissed);

    int in_;
    int out_;
    std::string buffered_;  // bytes read past the last line
};

}  // namespace device
