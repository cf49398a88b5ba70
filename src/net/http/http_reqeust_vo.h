#pragma once
// One gateway request as the scripts see it: where it goes and the body text. The scripts may
// rewrite both before a retry.

#include <string>
#include <utility>

namespace shell {

struct HttpReqeustVO {
    HttpReqeustVO() = default;
    HttpReqeustVO(std::string url_, std::string data_)
        : url(std::move(url_)), data(std::move(data_)) {}

    std::string url;
    std::string data;
};

}  // namespace shell
