#pragma once
// Text that came from a server, bounded before it goes into a log line, a dialog or stderr: a
// hostile or broken server can answer with megabytes where a line is expected, and the log,
// the dialog and the console would carry all of it.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// A few hundred bytes: enough to recognise an answer, short enough for one console line.
inline constexpr std::size_t kClipBytes = 300;

// `text` itself when it holds at most `limit` bytes; otherwise its first bytes (up to `limit`,
// ending on a whole UTF-8 character) followed by "...[cut, N bytes in all]".
std::string ClipText(std::string_view text, std::size_t limit = kClipBytes);

}  // namespace base
