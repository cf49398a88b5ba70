#pragma once
// A typed binary request: its type id and how it writes itself, big-endian.

namespace base {
class BinaryWriter;
}

namespace shell {

class IRequest {
  public:
    virtual ~IRequest() = default;
    virtual int GetReqType() = 0;
    virtual void WriteData(base::BinaryWriter& protocal) = 0;
};

}  // namespace shell
