#pragma once
// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks) over OpenSSL.

#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"

namespace base {

std::string Base64Encode(ByteView data);
inline std::string Base64Encode(std::string_view data) {
    return Base64Encode(AsBytes(data));
}

// Strict decoding: whitespace (space, tab, CR, LF) anywhere is skipped, as text wrapped in
// lines is common; anything else outside the alphabet, a length that is not a multiple of
// four, or misplaced padding is a failure rather than partly decoded garbage.
Result<Bytes> Base64Decode(std::string_view text);

}  // namespace base
