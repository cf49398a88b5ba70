#pragma once
// MD5 over OpenSSL, fed incrementally (the download job hashes blocks as they arrive and
// re-feeds a partial archive after a restart) or in one call over bytes, a stream or a file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/hex.h"
#include "base/result.h"

namespace base {

class Md5 {
  public:
    static constexpr std::size_t kDigestSize = 16;
    static constexpr int kHashSizeBits = 128;
    using Digest = std::array<std::uint8_t, kDigestSize>;

    Md5();
    ~Md5();
    Md5(Md5&&) noexcept;
    Md5& operator=(Md5&&) noexcept;
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    // Feeding a finished hasher is a programming error (std::logic_error): Reset() first.
    void Update(ByteView data);
    void Update(std::string_view data) { Update(AsBytes(data)); }
    // Ends the computation; the digest stays readable through Hash() until Reset().
    const Digest& Final();
    void Reset();

    bool IsFinished() const { return finished_; }
    // The finished digest; std::logic_error before Final().
    const Digest& Hash() const;
    std::uint64_t BytesFed() const { return bytesFed_; }

    static Digest Compute(ByteView data);
    static Digest Compute(std::string_view data) { return Compute(AsBytes(data)); }
    // Reads the stream to its end in blocks; fails when the stream reports a read error.
    static Result<Digest> ComputeStream(std::istream& in);
    // Streams the file in blocks, never holding it whole.
    static Result<Digest> ComputeFile(const std::filesystem::path& path);

    static std::string HexLower(const Digest& d) { return ToHex(d, HexCase::Lower); }
    static std::string HexUpper(const Digest& d) { return ToHex(d, HexCase::Upper); }

  private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx_;
    Digest digest_{};
    bool finished_ = false;
    std::uint64_t bytesFed_ = 0;
};

}  // namespace base
