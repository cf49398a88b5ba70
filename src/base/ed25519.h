#pragma once
// Ed25519 signatures over OpenSSL's EVP interface: the detached signatures of update answers.
//
// Keys are text, in the forms OpenSSL's tools write:
//   - a private key: the PEM block "PRIVATE KEY" (PKCS#8, unencrypted) of
//     `openssl genpkey -algorithm ed25519 -out update-key.pem`;
//   - a public key: the PEM block "PUBLIC KEY" of `openssl pkey -in update-key.pem -pubout`,
//     the Base64 of its DER form (the block's body on one line,
//     `openssl pkey -in update-key.pem -pubout -outform DER | base64 -w0`), or the Base64 of the
//     32 raw key bytes.
// Errors say what is wrong with a key, never what it holds.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/json.h"
#include "base/result.h"

struct evp_pkey_st;

namespace base {

class Ed25519PublicKey {
  public:
    static constexpr std::size_t kKeySize = 32;
    static constexpr std::size_t kSignatureSize = 64;

    // A public key in one of the text forms above.
    static Result<Ed25519PublicKey> Parse(std::string_view text);

    // Whether `signature` (64 bytes) is this key's signature of exactly `message`.
    bool Verify(ByteView message, ByteView signature) const;
    // The Base64 of the 32 raw key bytes (a short form for settings and logs).
    std::string ToBase64() const;
    // The PEM "PUBLIC KEY" block, as `openssl pkey -pubout` writes it.
    std::string ToPem() const;

  private:
    explicit Ed25519PublicKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
    friend class Ed25519PrivateKey;
    std::shared_ptr<evp_pkey_st> key_;
};

class Ed25519PrivateKey {
  public:
    // A PEM "PRIVATE KEY" block holding an Ed25519 key.
    static Result<Ed25519PrivateKey> Parse(std::string_view pem);
    // The same, read from a file; the error names the file.
    static Result<Ed25519PrivateKey> ReadFile(const std::filesystem::path& path);
    // A fresh key from the system's random source.
    static Ed25519PrivateKey Generate();

    // The 64-byte signature of `message`.
    Bytes Sign(ByteView message) const;
    Ed25519PublicKey PublicKey() const;
    // The key as a PEM "PRIVATE KEY" block (what Parse reads).
    std::string ToPem() const;

  private:
    explicit Ed25519PrivateKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
    std::shared_ptr<evp_pkey_st> key_;
};

// The public keys a deployment trusts for one purpose, from a settings member that lists
// their texts: one key, or two while a key is being replaced. A message is accepted when any
// of them verifies its signature.
class Ed25519KeySet {
  public:
    // The keys of `config`'s member `name` (a list of key texts). A missing member is an empty
    // set; a member that is not a non-empty list of valid keys is an error naming the member
    // and the entry.
    static Result<Ed25519KeySet> FromConfig(const Json& config, std::string_view name);

    bool Empty() const { return keys_.empty(); }
    std::size_t Size() const { return keys_.size(); }
    bool Verify(ByteView message, ByteView signature) const;

  private:
    std::vector<Ed25519PublicKey> keys_;
};

}  // namespace base
