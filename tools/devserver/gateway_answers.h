#pragma once
// What the development gateways answer to a command envelope. Pure text in, text out, so the
// HTTP front (gateway_server.cpp) stays a thin shell around it.
//
//   "ServerService"."loadServerList"  -> {"servers": {"1": {"name", "host": <URL-escaped game
//                                         gateway URL>, "ip", "port"}}}
//   anything else                     -> the command echoed: {"cid", "class", "method", "args"};
//                                         an integer "errorcode" among its args becomes the
//                                         answer's result code.
// An envelope that is not JSON or not a command envelope gets CODE_ILLEGAL_REQUEST.

#include <cstdint>
#include <string>
#include <string_view>

namespace devserver {

struct GatewayContext {
    std::string gameGatewayUrl;  // unescaped
    std::string tcpHost;
    int tcpPort = 0;
};

class GatewayAnswers {
  public:
    static constexpr int CodeOk = 0;
    static constexpr int CodeWrongParam = 7;
    static constexpr int CodeIllegalRequest = 8;

    static std::string Answer(std::string_view body, const GatewayContext& context);
    // The shape every answer has: {"errorcode", "result": {"errorcode", "errormsg", "result":
    // [...], "time"}}.
    static std::string Error(int code, std::string_view message);

    // Percent-escapes everything but letters, digits and "-_.~".
    static std::string UrlEscape(std::string_view text);
};

}  // namespace devserver
