/*
 * Keeps a process-wide map from type id to creator function and builds responses from it.
 */
#include "net/http/response_factory.h"

#include <string>
#include <utility>

#include "engine/log.h"

namespace shell {

std::map<int, ResponseFactory::Creator>& ResponseFactory::Types() {
    // Built on first use, so registrations made during static initialisation already find a
    // constructed map.
    static std::map<int, Creator> types;
    return types;
}

void ResponseFactory::Register(int rType, Creator creator) {
    Types()[rType] = std::move(creator);
}

void ResponseFactory::Unregister(int rType) {
    Types().erase(rType);
}

std::unique_ptr<BaseResponse> ResponseFactory::CreateResponse(int rType) {
    auto it = Types().find(rType);
    // An empty creator counts as unregistered, since calling it would throw
    // std::bad_function_call.
    if (it == Types().end() || !it->second) {
        engine::Log::Error("Response type " + std::to_string(rType) + " not found");
        return nullptr;
    }
    return it->second();
}

}  // namespace shell
