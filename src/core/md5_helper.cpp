/*
 * Turns MD5 digests into upper-case hex, whether the input is bytes, a stream, a hasher or a ready
 * digest.
 */
#include "core/md5_helper.h"

#include <istream>
#include <stdexcept>

#include "base/hex.h"

namespace shell {

std::string MD5Helper::ComputeMD5(base::ByteView content) {
    return base::Md5::HexUpper(base::Md5::Compute(content));
}

std::string MD5Helper::ComputeMD5(std::istream& content) {
    auto digest = base::Md5::ComputeStream(content);
    // The result may hold an error instead of a digest, so it is tested before being dereferenced.
    if (!digest) throw std::runtime_error("MD5 of stream failed: " + digest.Error());
    return base::Md5::HexUpper(*digest);
}

std::string MD5Helper::ComputeMD5(const base::Md5& content) {
    return base::Md5::HexUpper(content.Hash());
}

std::string MD5Helper::MD5ByteToStr(base::ByteView md5Value) {
    return base::ToHexUpper(md5Value);
}

}  // namespace shell
