/*
 * Parses, writes and uses Ed25519 keys through OpenSSL, whose objects are held by smart pointers
 * so that early returns and exceptions release them. Text becomes a key object only after its type
 * has been checked, and signing and verifying rely on that. Bad key text comes back as a failed
 * Result, while failures of OpenSSL itself are thrown, except in Verify, which answers false. A
 * key set is built from settings and tries its keys one after another.
 */
#include "base/ed25519.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <new>
#include <stdexcept>

#include "base/base64.h"
#include "base/files.h"

namespace base {

namespace {

// Takes ownership of the key. A null pointer is fine: the result tests false, and EVP_PKEY_free
// ignores null. Copies of a key object share this one EVP_PKEY.
std::shared_ptr<EVP_PKEY> Own(EVP_PKEY* key) {
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

MdCtx NewMdCtx() {
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx) throw std::bad_alloc();
    return ctx;
}

// The BIO reads the text in place without copying it, so the text must outlive the BIO.
std::unique_ptr<BIO, BioFree> MemoryBio(std::string_view text) {
    return std::unique_ptr<BIO, BioFree>(
        BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// PEM and DER can carry other key types, such as RSA, so a successful parse alone does not prove
// the type.
bool IsEd25519(const EVP_PKEY* key) {
    return key != nullptr && EVP_PKEY_id(key) == EVP_PKEY_ED25519;
}

}  // namespace

Result<Ed25519PublicKey> Ed25519PublicKey::Parse(std::string_view text) {
    using R = Result<Ed25519PublicKey>;
    text = Trim(text);
    // What a failed parse left in OpenSSL's error queue would confuse a later caller.
    struct ClearErrors {
        ~ClearErrors() { ERR_clear_error(); }
    } clear;
    if (text.empty()) return R::Fail("the key is empty");
    // Standard Base64 has no hyphen, so the dashes that open a PEM block tell the two forms apart.
    if (text.substr(0, 5) == "-----") {
        auto bio = MemoryBio(text);
        if (!bio) throw std::bad_alloc();
        std::shared_ptr<EVP_PKEY> key =
            Own(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
        if (!key) return R::Fail("not a PEM \"PUBLIC KEY\" block");
        if (!IsEd25519(key.get())) return R::Fail("the PEM block holds no Ed25519 key");
        return Ed25519PublicKey(std::move(key));
    }
    auto bytes = Base64Decode(text);
    if (!bytes) return R::Fail("neither a PEM block nor Base64");
    // The decoded length picks the form: 32 bytes are a raw key, whereas the DER form of an
    // Ed25519 key adds a 12-byte header and has 44.
    if (bytes->size() == kKeySize) {
        std::shared_ptr<EVP_PKEY> key = Own(
            EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes->data(), bytes->size()));
        if (!key) return R::Fail("not an Ed25519 public key");
        return Ed25519PublicKey(std::move(key));
    }
    const unsigned char* p = bytes->data();
    std::shared_ptr<EVP_PKEY> key = Own(d2i_PUBKEY(nullptr, &p, static_cast<long>(bytes->size())));
    // d2i_PUBKEY moves p past what it parsed. Requiring p to stand at the end rejects a valid key
    // followed by extra bytes.
    if (!key || p != bytes->data() + bytes->size())
        return R::Fail("the Base64 is neither 32 key bytes nor a DER public key");
    if (!IsEd25519(key.get())) return R::Fail("the DER public key is no Ed25519 key");
    return Ed25519PublicKey(std::move(key));
}

bool Ed25519PublicKey::Verify(ByteView message, ByteView signature) const {
    // key_ is null in an object that has been moved from.
    if (!key_ || signature.size() != kSignatureSize) return false;
    MdCtx ctx = NewMdCtx();
    // The digest argument is null because Ed25519 does its own hashing and takes the whole message
    // in one call. Only a return of 1 means a match; 0 and negative values both count as false.
    const bool ok = EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) == 1 &&
                    EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                                     message.size()) == 1;
    // A rejected signature can leave entries in OpenSSL's error queue, which later calls on this
    // thread would otherwise find.
    ERR_clear_error();
    return ok;
}

std::string Ed25519PublicKey::ToBase64() const {
    unsigned char raw[kKeySize];
    std::size_t size = sizeof raw;
    // size goes in as the buffer's capacity and comes back as the number of bytes written.
    if (!key_ || EVP_PKEY_get_raw_public_key(key_.get(), raw, &size) != 1 || size != kKeySize)
        throw std::logic_error("Ed25519PublicKey without a key");
    return Base64Encode(ByteView(raw, size));
}

std::string Ed25519PublicKey::ToPem() const {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!key_ || !bio || PEM_write_bio_PUBKEY(bio.get(), key_.get()) != 1)
        throw std::runtime_error("OpenSSL cannot write the Ed25519 public key");
    char* data = nullptr;
    // data points into the BIO's own buffer, so the text is copied into the string before the BIO
    // is freed.
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

Result<Ed25519PrivateKey> Ed25519PrivateKey::Parse(std::string_view pem) {
    using R = Result<Ed25519PrivateKey>;
    struct ClearErrors {
        ~ClearErrors() { ERR_clear_error(); }
    } clear;
    // No trimming is needed here, because the PEM reader skips lines ahead of the BEGIN line.
    auto bio = MemoryBio(pem);
    if (!bio) throw std::bad_alloc();
    // No passphrase callback: an encrypted key fails here instead of asking on the terminal.
    std::shared_ptr<EVP_PKEY> key = Own(PEM_read_bio_PrivateKey(
        bio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr));
    if (!key) return R::Fail("not an unencrypted PEM \"PRIVATE KEY\" block");
    if (!IsEd25519(key.get())) return R::Fail("the key is no Ed25519 key");
    return Ed25519PrivateKey(std::move(key));
}

Result<Ed25519PrivateKey> Ed25519PrivateKey::ReadFile(const std::filesystem::path& path) {
    auto text = ReadAllText(path);
    // This error already names the path, unlike the one from Parse below, which gets it as a
    // prefix.
    if (!text) return Result<Ed25519PrivateKey>::Fail(text.Error());
    auto key = Parse(*text);
    if (!key) return Result<Ed25519PrivateKey>::Fail(path.string() + ": " + key.Error());
    return key;
}

Ed25519PrivateKey Ed25519PrivateKey::Generate() {
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!raw) throw std::runtime_error("OpenSSL cannot make an Ed25519 key");
    return Ed25519PrivateKey(Own(raw));
}

Bytes Ed25519PrivateKey::Sign(ByteView message) const {
    MdCtx ctx = NewMdCtx();
    Bytes signature(Ed25519PublicKey::kSignatureSize);
    std::size_t size = signature.size();
    // The null digest is required for Ed25519, as in Verify. The signature size is passed in as
    // capacity and must come back as the full 64 bytes.
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &size, message.data(), message.size()) != 1 ||
        size != signature.size()) {
        ERR_clear_error();
        throw std::runtime_error("OpenSSL cannot sign with the Ed25519 key");
    }
    return signature;
}

// Builds a new key from the raw public bytes instead of sharing key_, so the returned object does
// not carry the private half or keep it alive.
Ed25519PublicKey Ed25519PrivateKey::PublicKey() const {
    unsigned char raw[Ed25519PublicKey::kKeySize];
    std::size_t size = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key_.get(), raw, &size) != 1)
        throw std::runtime_error("OpenSSL cannot give the Ed25519 public key");
    std::shared_ptr<EVP_PKEY> key =
        Own(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, size));
    if (!key) throw std::bad_alloc();
    return Ed25519PublicKey(std::move(key));
}

std::string Ed25519PrivateKey::ToPem() const {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // The null cipher writes the key unencrypted, which is the form Parse accepts.
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("OpenSSL cannot write the Ed25519 key");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// Keys keep the order of the list. The first bad entry fails the whole set, so a typing error
// cannot silently drop a key.
Result<Ed25519KeySet> Ed25519KeySet::FromConfig(const Json& config, std::string_view name) {
    using R = Result<Ed25519KeySet>;
    Ed25519KeySet set;
    if (!config.is_object()) return set;
    auto it = config.find(name);
    if (it == config.end()) return set;
    const std::string member = "\"" + std::string(name) + "\"";
    // An empty list is refused, so an empty set from here means that the member was absent or that
    // the config was no object.
    if (!it->is_array() || it->empty())
        return R::Fail(member + " must be a list of one or more public keys");
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& entry = (*it)[i];
        // Entries are counted from 1 in messages: index 1 is reported as entry 2.
        const std::string where = member + " entry " + std::to_string(i + 1);
        if (!entry.is_string()) return R::Fail(where + " is not a string");
        auto key = Ed25519PublicKey::Parse(entry.get<std::string>());
        if (!key) return R::Fail(where + ": " + key.Error());
        set.keys_.push_back(std::move(*key));
    }
    return set;
}

// Stops at the first key that matches. An empty set accepts nothing, so callers that treat "no
// keys" differently must ask Empty() first.
bool Ed25519KeySet::Verify(ByteView message, ByteView signature) const {
    for (const Ed25519PublicKey& key : keys_)
        if (key.Verify(message, signature)) return true;
    return false;
}

}  // namespace base
