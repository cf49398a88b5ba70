#pragma once
// MD5 digests as 32 upper-case hex digits, the form in which the update compares files.

#include <iosfwd>
#include <string>

#include "base/bytes.h"
#include "base/md5.h"

namespace shell {

class MD5Helper {
  public:
    static std::string ComputeMD5(base::ByteView content);
    // Reads the stream to its end; a read error throws std::runtime_error.
    static std::string ComputeMD5(std::istream& content);
    // Formats the digest of a hasher already fed and finished; an unfinished one throws
    // std::logic_error.
    static std::string ComputeMD5(const base::Md5& content);
    static std::string MD5ByteToStr(base::ByteView md5Value);
};

}  // namespace shell
