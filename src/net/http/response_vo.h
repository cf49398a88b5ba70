#pragma once
// A read-only view of a parsed gateway answer:
//   {"errorcode": n, "result": {"errorcode": n, "errormsg": "...", "result": [content, ...],
//    optionally "eventFlag": n, "time": n, "eventData": any}}
// Answers come from the network, so every getter checks the shape: a missing member or one of
// the wrong type is a ResponseError naming it (scripts get it as a Lua error they can catch),
// except the optional members, which read as 0 or none.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/json.h"

namespace shell {

class ResponseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ResponseVO {
  public:
    ResponseVO(base::Json data, int startLoadTime);

    // Parses an answer text (within the JSON limits); ResponseError when it is not JSON.
    static ResponseVO Parse(std::string_view text, int startLoadTime);
    // The same without throwing: none, with the reason in *error.
    static std::optional<ResponseVO> TryParse(std::string_view text, int startLoadTime,
                                              std::string* error = nullptr);

    // data["result"]
    const base::Json& _Result() const;
    int GetErrorCode() const;
    int GetResultErrorCode() const;
    std::string GetResultErrorMsg() const;
    std::string GetResultValueString(const std::string& key) const;
    int GetResultValueInt(const std::string& key) const;
    // _Result["result"], and its element i (counted from 0).
    const base::Json& GetContentList() const;
    const base::Json& GetContentByIndex(int i) const;
    const base::Json& GetContent() const { return GetContentByIndex(0); }
    int GetEventFlag() const;
    int GetTime() const;
    // _Result["eventData"], or none.
    std::optional<base::Json> GetEventData() const;
    int GetStartLoadTime() const { return _startLoadTime; }

    const base::Json& Data() const { return _jsonData; }

  private:
    base::Json _jsonData;
    int _startLoadTime;
};

}  // namespace shell
