/*
 * Converts bytes to Base64 text and back through OpenSSL's block functions, one bounded chunk at a
 * time. Decoding first copies the text without whitespace, refusing stray characters and data
 * after padding, and then checks length and padding count. Only text that passes reaches OpenSSL,
 * so most failures can name an offset or a length.
 */
#include "base/base64.h"

#include <algorithm>

#include <fmt/format.h>
#include <openssl/evp.h>

namespace base {
namespace {

// Each chunk must stay a multiple of its group size, 3 bytes or 4 characters; otherwise padding
// would appear mid-text or a group would be split.
constexpr std::size_t kEncodeChunk = 3u << 20;
constexpr std::size_t kDecodeChunk = 4u << 20;

bool IsAlphabet(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

bool IsSkippedSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string Base64Encode(ByteView data) {
    std::string out;
    out.resize(4 * ((data.size() + 2) / 3));
    // OpenSSL counts in int, so large inputs go through in whole 3-byte groups.
    std::size_t in = 0, written = 0;
    while (in < data.size()) {
        const std::size_t chunk = std::min(kEncodeChunk, data.size() - in);
        // EVP_EncodeBlock also writes a NUL after its output: the next chunk overwrites it, and
        // the last one lands on the string's own terminator.
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                      data.data() + in, static_cast<int>(chunk));
        in += chunk;
        written += static_cast<std::size_t>(n);
    }
    out.resize(written);
    return out;
}

Result<Bytes> Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsSkippedSpace(c)) continue;
        if (c == '=') {
            ++padding;
        } else if (!IsAlphabet(c)) {
            return Result<Bytes>::Fail(
                fmt::format("invalid Base64 character 0x{:02X} at offset {}", c, i));
        } else if (padding > 0) {
            // "Zg=a" stops here at offset 3, counted in the original text, whitespace included.
            return Result<Bytes>::Fail(fmt::format("Base64 data after padding at offset {}", i));
        }
        clean.push_back(static_cast<char>(c));
    }
    if (clean.size() % 4 != 0) {
        return Result<Bytes>::Fail(
            fmt::format("Base64 length {} is not a multiple of 4", clean.size()));
    }
    // "A===" passes the length check but is refused here.
    if (padding > 2) return Result<Bytes>::Fail("Base64 has more than two padding characters");
    // Padded groups also decode to three bytes, so "Zg==" needs 3 here before being cut to 1.
    Bytes out((clean.size() / 4) * 3);
    if (clean.empty()) return out;
    std::size_t in = 0, written = 0;
    while (in < clean.size()) {
        const std::size_t chunk = std::min(kDecodeChunk, clean.size() - in);
        const int n = EVP_DecodeBlock(out.data() + written,
                                      reinterpret_cast<const unsigned char*>(clean.data() + in),
                                      static_cast<int>(chunk));
        if (n < 0) return Result<Bytes>::Fail("invalid Base64 data");
        in += chunk;
        written += static_cast<std::size_t>(n);
    }
    // EVP_DecodeBlock counts the padding as zero bytes, so they are taken off afterwards.
    out.resize(written - padding);
    return out;
}

}  // namespace base
