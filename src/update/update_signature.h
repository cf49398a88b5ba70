#pragma once
// The signature of the update server's answer, for a deployment that sets "updatePublicKeys"
// in config/shell.json (docs/packaging.md). The server sends with the answer the header
//   X-Brakmor-Signature: <Base64 of the Ed25519 signature of the answer's body, byte for byte>
// and the version check reads an answer only once one of the keys verifies it. The package
// files carry no signature of their own: the package job takes each one only when its size and
// MD5 are those the signed list announces. Without the setting nothing changes: answers are
// taken unsigned, and a signature sent anyway is ignored.

#include <optional>
#include <string>
#include <string_view>

#include "base/ed25519.h"
#include "base/result.h"

namespace shell {

class UpdateSignature {
  public:
    static constexpr const char* kHeader = "X-Brakmor-Signature";

    // The running package's keys; empty without the setting (or without a running app).
    static base::Result<base::Ed25519KeySet> DeploymentKeys();
    // Ok when `header` holds a signature of exactly `body` that one of `keys` verifies;
    // otherwise why not (no signature, not Base64 of 64 bytes, verified by no key).
    static base::Status Check(const base::Ed25519KeySet& keys, std::string_view body,
                              const std::optional<std::string>& header);
};

}  // namespace shell
