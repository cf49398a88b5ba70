/*
 * Gives responses a Read that consumes nothing and a reader for zero-terminated text.
 */
#include "net/http/base_response.h"

#include "base/binary_reader.h"
#include "net/http/http_text.h"

namespace shell {

void BaseResponse::Read(base::BinaryReader& reader) {
    (void)reader;
}

std::string BaseResponse::ReadString(base::BinaryReader& reader) {
    std::string bytes;
    while (!reader.AtEnd()) {
        const std::uint8_t b = reader.ReadByte();
        // The zero is consumed but not stored, so the next read starts just after it.
        if (b == 0) break;
        bytes.push_back(static_cast<char>(b));
    }
    return HttpText::DecodeUtf8(bytes);
}

}  // namespace shell
