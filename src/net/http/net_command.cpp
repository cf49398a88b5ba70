/*
 * Builds one numbered gateway command: arguments are collected in a JSON object through chained
 * calls, read back with type checks, and written out together with the number, class and method.
 */
#include "net/http/net_command.h"

#include <stdexcept>
#include <utility>

namespace shell {

std::int64_t NetCommand::cid = 0;

// The increment comes before the use, so the first command gets 1 and the counter always holds the
// last number given out.
NetCommand::NetCommand(std::string className, std::string method)
    : Cid_(++cid), ClassName_(std::move(className)), Method_(std::move(method)) {}

std::int64_t NetCommand::LastCid() {
    return cid;
}

NetCommand& NetCommand::AddParam(const std::string& key, int value) {
    _param[key] = value;
    return *this;
}

NetCommand& NetCommand::AddParam(const std::string& key, const std::string& value) {
    _param[key] = value;
    return *this;
}

NetCommand& NetCommand::AddParam(const std::string& key, base::Json value) {
    _param[key] = std::move(value);
    return *this;
}

// Merges into the existing parameters: keys not in data keep their values. The type check runs
// before any write, so a throw leaves the command unchanged.
NetCommand& NetCommand::AddParam(const base::Json& data) {
    if (!data.is_object())
        throw std::invalid_argument("NetCommand.AddParam: the data is not a JSON object");
    for (const auto& [key, value] : data.items()) _param[key] = value;
    return *this;
}

// The reference points into _param, so use it before the next AddParam.
const base::Json& NetCommand::GetParamJsonData(const std::string& key) const {
    auto it = _param.find(key);
    if (it == _param.end()) throw std::out_of_range("NetCommand: no parameter \"" + key + "\"");
    return *it;
}

std::string NetCommand::GetParamString(const std::string& key) const {
    const base::Json& v = GetParamJsonData(key);
    if (!v.is_string())
        throw std::invalid_argument("NetCommand: parameter \"" + key + "\" is not a string");
    return v.get<std::string>();
}

int NetCommand::GetParamInt(const std::string& key) const {
    const base::Json& v = GetParamJsonData(key);
    if (!v.is_number_integer())
        throw std::invalid_argument("NetCommand: parameter \"" + key + "\" is not an integer");
    return v.get<int>();
}

base::Json NetCommand::DumpJson() const {
    base::Json out = base::Json::object();
    out["cid"] = Cid_;
    out["class"] = ClassName_;
    out["method"] = Method_;
    // A command without parameters still gives an empty object here, not null.
    out["args"] = _param;
    return out;
}

std::string NetCommand::ToString() const {
    return "class = " + ClassName_ + ", method = " + Method_;
}

}  // namespace shell
