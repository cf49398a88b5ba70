/*
 * Loads the deployment's Ed25519 public keys from the package config and checks an answer's body
 * against the signature in its header, going from missing header to wrong form to failed
 * verification so that the error names the first cause.
 */
#include "update/update_signature.h"

#include "base/base64.h"
#include "engine/app.h"
#include "engine/package.h"

namespace shell {

// An empty set and an error mean different things to UpdateVersion: it skips the check for the
// first and refuses the answer for the second.
base::Result<base::Ed25519KeySet> UpdateSignature::DeploymentKeys() {
    const engine::App* app = engine::App::Current();
    if (!app) return base::Ed25519KeySet();
    return base::Ed25519KeySet::FromConfig(app->Package().Config(),
                                           engine::Package::kUpdatePublicKeys);
}

base::Status UpdateSignature::Check(const base::Ed25519KeySet& keys, std::string_view body,
                                    const std::optional<std::string>& header) {
    // A header of only spaces and tabs counts as absent.
    if (!header || header->find_first_not_of(" \t") == std::string::npos)
        return base::Status::Fail(std::string("it carries no signature (") + kHeader +
                                  ") and this deployment requires one");
    auto signature = base::Base64Decode(*header);
    // The length is tested before the keys see the bytes, so a wrong form gets its own message.
    if (!signature || signature->size() != base::Ed25519PublicKey::kSignatureSize)
        return base::Status::Fail(std::string(kHeader) +
                                  " is not the Base64 of a 64-byte Ed25519 signature");
    if (!keys.Verify(base::AsBytes(body), *signature))
        return base::Status::Fail("its signature does not verify with the deployment's " +
                                  std::string(keys.Size() == 1 ? "key" : "keys"));
    return base::Status::Ok();
}

}  // namespace shell
