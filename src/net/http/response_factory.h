#pragma once
// Creates typed binary responses by their type id. Nothing is registered by the shell itself.

#include <functional>
#include <map>
#include <memory>

#include "net/http/base_response.h"

namespace shell {

class ResponseFactory {
  public:
    using Creator = std::function<std::unique_ptr<BaseResponse>()>;

    template <class T>
    static void Register(int rType) {
        Register(rType, [] { return std::unique_ptr<BaseResponse>(std::make_unique<T>()); });
    }
    static void Register(int rType, Creator creator);
    static void Unregister(int rType);

    // A new response of the registered class, or nullptr after logging
    // "Response type <id> not found" as an error.
    static std::unique_ptr<BaseResponse> CreateResponse(int rType);

  private:
    static std::map<int, Creator>& Types();
};

}  // namespace shell
