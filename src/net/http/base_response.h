#pragma once
// The frame typed binary responses derive from.

#include <string>

namespace base {
class BinaryReader;
}

namespace shell {

class BaseResponse {
  public:
    virtual ~BaseResponse() = default;
    virtual void Read(base::BinaryReader& reader);

    // The bytes up to (not including) the next zero byte, read as UTF-8 (invalid sequences
    // become U+FFFD). Without a zero byte the rest of the data is the text.
    static std::string ReadString(base::BinaryReader& reader);
};

}  // namespace shell
