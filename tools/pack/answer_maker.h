#pragma once
// brakmor-pack answer and sign: the update server's answer for a list of packages, and the
// detached signatures a deployment with "updatePublicKeys" needs (docs/packaging.md).
//   answer: {"host": URL, "current": {"resversion": N}, "resources": [{"file", "size", "md5"}]}
//           for the package files given, in that order, sizes and MD5s taken from the files.
//   sign:   FILE.sig beside FILE, one line: the Base64 of the Ed25519 signature of FILE's bytes,
//           what the server sends as the X-Brakmor-Signature header with FILE as the body.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ed25519.h"
#include "base/result.h"

namespace pack {

struct AnswerOptions {
    std::string host;
    std::int64_t resversion = 1;
    std::vector<std::filesystem::path> packages;
};

class AnswerMaker {
  public:
    // The answer's text (compact JSON and a newline); an unreadable package is an error.
    static base::Result<std::string> Make(const AnswerOptions& options);
    // Where the signature of `file` goes: "<file>.sig".
    static std::filesystem::path SignaturePath(const std::filesystem::path& file);
    // Writes the signature of `bytes` (the content of `file`) to SignaturePath(file).
    static base::Status WriteSignature(const std::filesystem::path& file, std::string_view bytes,
                                       const base::Ed25519PrivateKey& key);
};

}  // namespace pack
