// Gateway answers as the shell meets them: arbitrary bytes read as UTF-8, URL-unescaped,
// parsed into a ResponseVO and read through every getter (shape faults must be
// ResponseError, nothing else); the same bytes as a request envelope for the test-mode
// command name, and through the log masker, which must keep JSON valid when it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json.h"
#include "net/http/command_envelope.h"
#include "net/http/http_text.h"
#include "net/http/response_vo.h"
#include "net/http/secret_mask.h"

namespace {

template <class F>
void Read(F f) {
    try {
        f();
    } catch (const shell::ResponseError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const std::string text = shell::HttpText::UnEscapeURL(shell::HttpText::DecodeUtf8(raw));
    if (shell::HttpText::DecodeUtf8(text) != text) std::abort();  // the answer text is valid UTF-8

    std::string error;
    if (auto vo = shell::ResponseVO::TryParse(text, 7, &error)) {
        Read([&] { (void)vo->GetErrorCode(); });
        Read([&] { (void)vo->GetResultErrorCode(); });
        Read([&] { (void)vo->GetResultErrorMsg(); });
        Read([&] { (void)vo->GetResultValueString("name"); });
        Read([&] { (void)vo->GetResultValueInt("level"); });
        Read([&] { (void)vo->GetContentList(); });
        Read([&] { (void)vo->GetContent(); });
        Read([&] { (void)vo->GetContentByIndex(static_cast<int>(size % 5) - 1); });
        Read([&] { (void)vo->GetEventFlag(); });
        Read([&] { (void)vo->GetTime(); });
        (void)vo->GetEventData();
        if (vo->GetStartLoadTime() != 7) std::abort();
    } else if (error.empty()) {
        std::abort();
    }

    const std::string name = shell::CommandEnvelope::FirstCommandName(std::string(raw));
    if (!name.empty() && name.find('.') == std::string::npos) std::abort();

    const std::string masked = shell::SecretMask::MaskText(raw);
    if (base::ParseJson(raw) && !base::ParseJson(shell::SecretMask::MaskJsonText(raw)))
        std::abort();
    (void)masked;
    return 0;
}
