/*
 * Shows a dialog as text on one descriptor and reads the reply from another, line by line. Answer
 * prints the prompt once, then loops over ReadLine until a line matches a button or no more input
 * can come. Bytes read beyond a line stay buffered for the next question.
 */
#include "device/terminal_dialog_answerer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace device {
namespace {

// Trims and lowercases, so " YES " matches "yes". The casts to unsigned char matter: the character
// functions are undefined for negative values.
std::string Normal(std::string text) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

TerminalDialogAnswerer::TerminalDialogAnswerer(int inFd, int outFd) : in_(inFd), out_(outFd) {}

bool TerminalDialogAnswerer::StdinIsTerminal() {
    return ::isatty(0) == 1;
}

// A write may take only part of the text, so it continues from what was accepted. Other errors
// than an interruption drop the rest silently.
void TerminalDialogAnswerer::Write(const std::string& text) const {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(out_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::optional<std::string> TerminalDialogAnswerer::ReadLine(const std::atomic<bool>& dismissed) {
    for (;;) {
        // Buffered lines are served before the dismissal check and before polling, as poll knows
        // nothing of bytes already read.
        const auto end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        if (dismissed.load()) return std::nullopt;
        pollfd p{in_, POLLIN, 0};
        // A short wait so a dismissal is noticed quickly.
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return std::nullopt;
        if (ready == 0) continue;
        char chunk[256];
        const ssize_t n = ::read(in_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // Input that ends without a newline still counts as a line: "yes" and then the end
            // gives "yes", and the next call gives nothing.
            if (buffered_.empty()) return std::nullopt;
            std::string last;
            last.swap(buffered_);
            return last;
        }
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<DialogAnswer> TerminalDialogAnswerer::Answer(const DialogRequest& request,
                                                           const std::atomic<bool>& dismissed) {
    std::string text = "\n== " + request.title + " ==\n" + request.message + "\n";
    if (request.kind == DialogKind::Submit)
        text += "[Enter] " + request.closeLabel + " > ";
    else
        text += "[1] " + request.confirmLabel + "  [2] " + request.cancelLabel + " > ";
    Write(text);
    for (;;) {
        auto line = ReadLine(dismissed);
        if (!line) {
            Write("\n");
            return std::nullopt;
        }
        if (request.kind == DialogKind::Submit) return DialogAnswer::Close;
        // Confirm is tested first, so it wins if both labels match. Empty input is kept from
        // matching an empty label and asks again.
        const std::string a = Normal(*line);
        if (a == "1" || a == "y" || a == "yes" || a == "ok" || a == "confirm" ||
            (!a.empty() && a == Normal(request.confirmLabel)))
            return DialogAnswer::Confirm;
        if (a == "2" || a == "n" || a == "no" || a == "cancel" ||
            (!a.empty() && a == Normal(request.cancelLabel)))
            return DialogAnswer::Cancel;
        Write("Please answer 1 (" + request.confirmLabel + ") or 2 (" + request.cancelLabel +
              ") > ");
    }
}

}  // namespace device
