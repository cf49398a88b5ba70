/*
 * Computes MD5 by feeding bytes to an OpenSSL digest context held behind a pointer. A hasher takes
 * any number of Update calls and then Final, which stores the digest in the object and marks it
 * finished; Reset starts a new computation on the same context. The one-shot helpers run the same
 * sequence on a local hasher.
 */
#include "base/md5.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <new>
#include <stdexcept>

#include <fmt/format.h>
#include <openssl/evp.h>

namespace base {

struct Md5::Ctx {
    EVP_MD_CTX* ctx = nullptr;
    Ctx() : ctx(EVP_MD_CTX_new()) {
        if (ctx == nullptr) throw std::bad_alloc();
        Init();
    }
    ~Ctx() { EVP_MD_CTX_free(ctx); }
    void Init() {
        if (EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1) {
            throw std::runtime_error("MD5 is not available from OpenSSL");
        }
    }
};

Md5::Md5() : ctx_(std::make_unique<Ctx>()) {}
Md5::~Md5() = default;
Md5::Md5(Md5&&) noexcept = default;
Md5& Md5::operator=(Md5&&) noexcept = default;

void Md5::Update(ByteView data) {
    if (finished_) throw std::logic_error("Md5::Update after Final; call Reset first");
    if (!data.empty() && EVP_DigestUpdate(ctx_->ctx, data.data(), data.size()) != 1) {
        throw std::runtime_error("MD5 update failed");
    }
    bytesFed_ += data.size();
}

const Md5::Digest& Md5::Final() {
    // A repeated call returns the stored digest, since a finalised OpenSSL context needs a new
    // init before further use.
    if (finished_) return digest_;
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx_->ctx, digest_.data(), &len) != 1 || len != kDigestSize) {
        throw std::runtime_error("MD5 final failed");
    }
    finished_ = true;
    return digest_;
}

void Md5::Reset() {
    ctx_->Init();
    digest_ = {};
    finished_ = false;
    bytesFed_ = 0;
}

const Md5::Digest& Md5::Hash() const {
    if (!finished_) throw std::logic_error("Md5::Hash before Final");
    return digest_;
}

Md5::Digest Md5::Compute(ByteView data) {
    Md5 m;
    m.Update(data);
    return m.Final();
}

Result<Md5::Digest> Md5::ComputeStream(std::istream& in) {
    Md5 m;
    char buf[65536];
    while (in) {
        in.read(buf, sizeof buf);
        // The last block can end in failbit and still deliver bytes, so gcount decides what is
        // hashed: a 70000-byte stream gives 65536 and then 4464.
        const auto got = in.gcount();
        if (got > 0)
            m.Update(ByteView(reinterpret_cast<const std::uint8_t*>(buf),
                              static_cast<std::size_t>(got)));
    }
    // Reaching the end sets eofbit and failbit, so badbit tells a read error from a normal end.
    if (in.bad()) return Result<Digest>::Fail("stream read error while hashing");
    return m.Final();
}

Result<Md5::Digest> Md5::ComputeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Result<Digest>::Fail(
            fmt::format("cannot open {}: {}", path.string(), std::strerror(errno)));
    Md5 m;
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the call before it read anything, so the read is repeated.
            if (errno == EINTR) continue;
            // Saved first because close may overwrite errno.
            const int err = errno;
            ::close(fd);
            return Result<Digest>::Fail(
                fmt::format("cannot read {}: {}", path.string(), std::strerror(err)));
        }
        if (n == 0) break;
        m.Update(ByteView(buf, static_cast<std::size_t>(n)));
    }
    ::close(fd);
    return m.Final();
}

}  // namespace base
