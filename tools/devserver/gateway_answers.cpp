/*
 * Turns the text of a gateway request into the JSON text of its answer, keeping no state between
 * calls. Answer checks the envelope from the outside in, then walks its commands in order, adding
 * one entry per command to a contents array, and hands that array with the final code to Wrap. A
 * failed check leaves at once through Error, which uses the same Wrap with an empty array, so
 * success and failure share one layout.
 */
#include "gateway_answers.h"

#include <chrono>

#include "base/json.h"

namespace devserver {

namespace {

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The code is written both beside and inside result, so a reader of either level sees the same
// outcome.
std::string Wrap(int code, std::string_view message, base::Json contents) {
    base::Json result = base::Json::object();
    result["errorcode"] = code;
    result["errormsg"] = std::string(message);
    result["result"] = std::move(contents);
    result["time"] = NowSeconds();
    base::Json answer = base::Json::object();
    answer["errorcode"] = code;
    answer["result"] = std::move(result);
    return base::DumpJson(answer);
}

}  // namespace

std::string GatewayAnswers::UrlEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Reading bytes as unsigned keeps c >> 4 within 0 to 15; a negative char would index before
    // kHex. A slash, 0x2F, becomes %2F.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string GatewayAnswers::Error(int code, std::string_view message) {
    return Wrap(code, message, base::Json::array());
}

std::string GatewayAnswers::Answer(std::string_view body, const GatewayContext& context) {
    base::JsonParseResult parsed = base::ParseJson(body);
    if (!parsed || !parsed.value.is_object())
        return Error(CodeIllegalRequest, "the request is not a JSON object");
    const base::Json& envelope = parsed.value;
    auto uri = envelope.find("tUri");
    if (uri == envelope.end() || !uri->is_string() ||
        uri->get<std::string>() != "Command.sendCommand")
        return Error(CodeIllegalRequest, "unknown tUri");
    auto args = envelope.find("args");
    if (args == envelope.end() || !args->is_object()) return Error(CodeWrongParam, "no args");
    auto commands = args->find("commands");
    if (commands == args->end() || !commands->is_array())
        return Error(CodeWrongParam, "no commands");

    // One code and message serve the whole envelope: when several commands carry an integer
    // errorcode, the last one wins, and the earlier commands keep their entries in contents.
    int code = CodeOk;
    std::string message;
    base::Json contents = base::Json::array();
    for (const base::Json& command : *commands) {
        if (!command.is_object()) return Error(CodeWrongParam, "a command is not an object");
        const std::string cls = command.value("class", std::string());
        const std::string method = command.value("method", std::string());
        if (cls == "ServerService" && method == "loadServerList") {
            base::Json server = base::Json::object();
            server["name"] = "brakmor-dev";
            server["host"] = UrlEscape(context.gameGatewayUrl);
            server["ip"] = context.tcpHost;
            server["port"] = context.tcpPort;
            base::Json servers = base::Json::object();
            servers["1"] = std::move(server);
            base::Json content = base::Json::object();
            content["servers"] = std::move(servers);
            contents.push_back(std::move(content));
            continue;
        }
        base::Json echo = base::Json::object();
        // command is const, so a lookup cannot create a key; the contains test puts null in the
        // echo for a missing cid.
        echo["cid"] = command.contains("cid") ? command["cid"] : base::Json();
        echo["class"] = cls;
        echo["method"] = method;
        echo["args"] = command.contains("args") ? command["args"] : base::Json::object();
        // This refers into echo, so it must be read before echo is moved into contents below.
        const base::Json& a = echo["args"];
        if (a.is_object() && a.contains("errorcode") && a["errorcode"].is_number_integer()) {
            code = a["errorcode"].get<int>();
            message = "dev server answers " + std::to_string(code) + " as asked";
        }
        contents.push_back(std::move(echo));
    }
    return Wrap(code, message, std::move(contents));
}

}  // namespace devserver
