#pragma once
// The scripts' view of the gateway client: HttpManager, PhpLoader, HttpReqeustVO, the HTTP
// client's request and response records (HTTPRequest, HTTPResponse), NetCommand,
// CommandEnvelope, ResponseVO and ErrorCode.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterHttpManagerLua(bridge::LuaState& lua);

}  // namespace shell
