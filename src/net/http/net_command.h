#pragma once
// One command of a gateway envelope: a server-side service, an operation and its arguments,
// numbered process-wide from 1.

#include <cstdint>
#include <string>

#include "base/json.h"

namespace shell {

class NetCommand {
  public:
    NetCommand(std::string className, std::string method);

    // Each sets _param[key], replacing an earlier value, and returns the command for chaining.
    NetCommand& AddParam(const std::string& key, int value);
    NetCommand& AddParam(const std::string& key, const std::string& value);
    NetCommand& AddParam(const std::string& key, const char* value) {
        return AddParam(key, std::string(value));
    }
    NetCommand& AddParam(const std::string& key, base::Json value);
    // Copies every member of a JSON object into _param (anything else is std::invalid_argument).
    NetCommand& AddParam(const base::Json& data);

    // Throw std::out_of_range for a missing key and std::invalid_argument for another type.
    std::string GetParamString(const std::string& key) const;
    int GetParamInt(const std::string& key) const;
    const base::Json& GetParamJsonData(const std::string& key) const;

    // {"cid": Cid, "class": ClassName, "method": Method, "args": _param}, in that order.
    base::Json DumpJson() const;
    // "class = <ClassName>, method = <Method>"
    std::string ToString() const;

    std::int64_t Cid() const { return Cid_; }
    const std::string& ClassName() const { return ClassName_; }
    const std::string& Method() const { return Method_; }
    const base::Json& Params() const { return _param; }

    // The last number handed out (0 before the first command).
    static std::int64_t LastCid();

  private:
    static std::int64_t cid;

    std::int64_t Cid_;
    std::string ClassName_;
    std::string Method_;
    base::Json _param = base::Json::object();
};

}  // namespace shell
