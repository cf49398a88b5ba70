#pragma once
// Hex text of bytes, two digits per byte with a leading zero, in either case: lower case for
// the checksums the update server announces, upper case where digests are compared as "X2".

#include <string>

#include "base/bytes.h"

namespace base {

enum class HexCase { Lower, Upper };

std::string ToHex(ByteView bytes, HexCase letterCase = HexCase::Lower);
inline std::string ToHexLower(ByteView bytes) {
    return ToHex(bytes, HexCase::Lower);
}
inline std::string ToHexUpper(ByteView bytes) {
    return ToHex(bytes, HexCase::Upper);
}

}  // namespace base
