/*
 * Binds the gateway client's C++ types to a Lua state, so scripts can build commands, post
 * requests, watch loaders and read answers. RegisterHttpManagerLua does all the binding in one
 * pass, one block for each type; small lambdas adapt signatures where a member can't be bound as
 * it is, and the two AddParam helpers sort out loosely typed Lua values. In use, a script fills a
 * NetCommand, posts text through HttpManager, gets a PhpLoader back and parses the answer with
 * ResponseVO. The template instantiations at the end serve the values that travel inside events.
 */
#include "net/http/http_manager_lua.h"

#include <memory>
#include <string>

#include "base/http_client.h"
#include "bridge/class.h"
#include "bridge/json_convert.h"
#include "bridge/lua_state.h"
#include "core/lua_base_link.h"
#include "net/http/command_envelope.h"
#include "net/http/error_code.h"
#include "net/http/http_manager.h"
#include "net/http/http_reqeust_vo.h"
#include "net/http/net_command.h"
#include "net/http/php_loader.h"
#include "net/http/response_vo.h"

namespace shell {

namespace {

// cmd:AddParam(key, value): the value may be a number (integral ones as integers), a string, a
// boolean or a table.
void AddKeyedParam(NetCommand& cmd, const std::string& key, base::Json value) {
    // Integers that fit 32 bits take the int overload; wider ones stay JSON so that no digits are
    // lost. 2147483647 goes in as an int, while 2147483648 goes in as a JSON value.
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v >= INT32_MIN && v <= INT32_MAX)
            cmd.AddParam(key, static_cast<int>(v));
        else
            cmd.AddParam(key, std::move(value));
    } else if (value.is_string()) {
        cmd.AddParam(key, value.get<std::string>());
    } else {
        // What is left, such as fractions, booleans, tables and nil, is passed on as JSON
        // unchanged.
        cmd.AddParam(key, std::move(value));
    }
}

// cmd:AddParam(table): every key of a table with string keys.
void AddTableParams(NetCommand& cmd, base::Json data) {
    // Scalars and nil are refused here with a message worded like Lua's own argument errors. Since
    // tables are excluded by this test, "number" is the only kind left for the last branch of the
    // name choice.
    if (!data.is_object() && !data.is_array()) {
        const char* got = data.is_null()      ? "nil"
                          : data.is_boolean() ? "boolean"
                          : data.is_string()  ? "string"
                                              : "number";
        throw bridge::ScriptError(
            std::string("bad argument #1 to 'NetCommand:AddParam' (table expected, got ") + got +
            ")");
    }
    // An empty table shows no sign of being a list or a map, so an empty array is taken as a table
    // without parameters and adds nothing by key. A filled list such as {1, 2} has no string keys
    // to name its values and raises a script error.
    if (!data.is_object()) {
        if (data.empty())
            data = base::Json::object();
        else
            throw bridge::ScriptError("NetCommand:AddParam(data) needs a table with string keys");
    }
    cmd.AddParam(data);
}

}  // namespace

void RegisterHttpManagerLua(bridge::LuaState& lua) {
    // Both arguments of new default to the empty string, so a script may create the object bare
    // and fill in url and data afterwards.
    bridge::Class<HttpReqeustVO>(lua, "HttpReqeustVO")
        .Static(
            "new",
            [](std::string url, std::string data) {
                return std::make_shared<HttpReqeustVO>(std::move(url), std::move(data));
            },
            bridge::Defaults(std::string(), std::string()))
        .Field("url", &HttpReqeustVO::url)
        .Field("data", &HttpReqeustVO::data);

    // There is no "new" here: scripts receive these records, for example as the second item of the
    // error event's list, and don't create them. "url" and "Uri" are two names for the same value.
    bridge::Class<base::HttpRequest>(lua, "HTTPRequest")
        .Property("url", [](const base::HttpRequest& r) { return r.url; })
        .Property("Uri", [](const base::HttpRequest& r) { return r.url; })
        .Property("body", [](const base::HttpRequest& r) { return r.body; })
        .Property("MethodType", [](const base::HttpRequest& r) {
            // Any method other than Post reads as "GET".
            return std::string(r.method == base::HttpMethod::Post ? "POST" : "GET");
        });

    // Also without a "new". DataAsText is the body as received, with no parsing; turning it into
    // an answer object is ResponseVO's part.
    bridge::Class<base::HttpResponse>(lua, "HTTPResponse")
        .Property("StatusCode", [](const base::HttpResponse& r) { return r.statusCode; })
        .Property("DataAsText", [](const base::HttpResponse& r) { return r.body; })
        .Method("GetFirstHeaderValue", [](const base::HttpResponse& r, const std::string& name) {
            return r.GetHeader(name);
        });

    // new only builds a loader: it neither queues it nor sets a manager on it, as HttpManager's
    // Post does. The request object must be given, while the last two arguments may be left out.
    // requestVO hands out the loader's own shared object, so a script that changes its url or data
    // before a retry changes what the loader holds.
    bridge::Class<PhpLoader>(lua, "PhpLoader")
        .Static(
            "new",
            [](std::shared_ptr<HttpReqeustVO> vo, bool isBackground, int timeOutDuration) {
                return std::make_shared<PhpLoader>(std::move(vo), isBackground, timeOutDuration);
            },
            bridge::Defaults(false, PhpLoader::DefaultTimeOutDuration))
        .Method("Load", &PhpLoader::Load)
        .Method("KeepWaiting", &PhpLoader::KeepWaiting)
        .Method("Reset", &PhpLoader::Reset)
        .Property("Current", [](const PhpLoader& p) { return p.Current(); })
        .Property("isDone", &PhpLoader::isDone)
        .Property("isBackground", &PhpLoader::isBackground)
        .Property("pid", &PhpLoader::pid)
        .Property("requestVO", [](const PhpLoader& p) { return p.requestVO; })
        .Field("error", &PhpLoader::error)
        .Field("luaTraceback", &PhpLoader::luaTraceback)
        .Field("command", &PhpLoader::command);

    // A named variable instead of one chain, because LinkEngineBase needs the class object itself
    // before the methods are added.
    bridge::Class<HttpManager> hm(lua, "HttpManager");
    LinkEngineBase(hm);
    // Post needs url and data; the other two arguments default as in C++. QueuedCount leaves out
    // the loader being sent, since that one has been taken off the queue: after three posts with
    // the first on the wire it is 2. testMode belongs to the class, not to an instance, so setting
    // it affects how later Post calls treat their text everywhere.
    hm.Method("Post", &HttpManager::Post,
              bridge::Defaults(false, HttpManager::DEFAULT_TIME_OUT_DURATION))
        .Method("HandlePhpFinished",
                [](HttpManager& m, std::shared_ptr<PhpLoader> l) { m.HandlePhpFinished(l); })
        .Method("HandlePhpTimeout",
                [](HttpManager& m, std::shared_ptr<PhpLoader> l) { m.HandlePhpTimeout(l); })
        .Method("HandlePhpError",
                [](HttpManager& m, std::shared_ptr<PhpLoader> l,
                   std::shared_ptr<base::HttpRequest> request,
                   std::shared_ptr<base::HttpResponse> response, int code) {
                    // Scripts pass pointers to non-const records, and the moves convert them to
                    // the pointers to const that the C++ method takes. Either may be null, and the
                    // event then carries an empty value in its place.
                    m.HandlePhpError(l, std::move(request), std::move(response), code);
                })
        .Property("QueuedCount",
                  [](const HttpManager& m) { return static_cast<int>(m.QueuedCount()); })
        .Constant("DEFAULT_TIME_OUT_DURATION", HttpManager::DEFAULT_TIME_OUT_DURATION)
        .StaticProperty(
            "testMode", [] { return HttpManager::IsTestMode(); },
            [](bool on) { HttpManager::SetTestMode(on); });

    // AddParam is registered under one name in two forms, key with value and a single table; the
    // helpers above do the type sorting for each. The read-only properties Cid, ClassName and
    // Method go through lambdas that return the values.
    bridge::Class<NetCommand>(lua, "NetCommand")
        .Static("new",
                [](std::string className, std::string method) {
                    return std::make_shared<NetCommand>(std::move(className), std::move(method));
                })
        // Both forms return the command itself, so calls chain.
        .Method("AddParam",
                [](NetCommand& c, const std::string& key, base::Json value) {
                    AddKeyedParam(c, key, std::move(value));
                    // Self stands for the object the method was called on, so cmd:AddParam("a",
                    // 1):AddParam("b", 2) fills one command.
                    return bridge::Self{};
                })
        .Method("AddParam",
                [](NetCommand& c, base::Json data) {
                    AddTableParams(c, std::move(data));
                    return bridge::Self{};
                })
        .Method("GetParamString", &NetCommand::GetParamString)
        .Method("GetParamInt", &NetCommand::GetParamInt)
        .Method("GetParamJsonData",
                [](const NetCommand& c, const std::string& key) {
                    // Returned as a JSON value of its own, so a script that edits the resulting
                    // table doesn't change the command.
                    return base::Json(c.GetParamJsonData(key));
                })
        // The compact JSON text, in key order, ready to go into an envelope.
        .Method("DumpJson", [](const NetCommand& c) { return base::DumpJson(c.DumpJson()); })
        .Method("ToString", &NetCommand::ToString)
        .Property("Cid", [](const NetCommand& c) { return c.Cid(); })
        .Property("ClassName", [](const NetCommand& c) { return c.ClassName(); })
        .Property("Method", [](const NetCommand& c) { return c.Method(); });

    // Only the helpers that work on plain numbers and text are bound; Build and BuildText take a
    // vector of command pointers and stay on the C++ side. FirstCommandName applied to the text
    // from ServerListRequest gives "ServerService.loadServerList".
    bridge::Class<CommandEnvelope>(lua, "CommandEnvelope")
        .Static("ServerListRequest", &CommandEnvelope::ServerListRequest)
        .Static("FirstCommandName", &CommandEnvelope::FirstCommandName)
        .Constant("SendCommandUri", CommandEnvelope::SendCommandUri);

    // Scripts have two ways in: new returns the parsed object alone, TryParse returns a pair that
    // tells success from failure. The start time may be left out in both and is then 0. The
    // accessors that yield JSON wrap it in a new value, so scripts work on their own tables and
    // the answer object stays as parsed.
    bridge::Class<ResponseVO>(lua, "ResponseVO")
        .Static(
            "new",
            [](const std::string& text, int startLoadTime) {
                return std::make_shared<ResponseVO>(ResponseVO::Parse(text, startLoadTime));
            },
            bridge::Defaults(0))
        // ResponseVO.TryParse(text, t) -> vo, or nil and the reason.
        .Static(
            "TryParse",
            [](const std::string& text, int startLoadTime) {
                std::string error;
                auto vo = ResponseVO::TryParse(text, startLoadTime, &error);
                // Both returns must have the same tuple type for the lambda to compile, so a
                // failure carries an empty pointer, which the script sees as nil, next to the
                // reason.
                if (!vo)
                    return std::make_tuple(std::shared_ptr<ResponseVO>(),
                                           std::optional<std::string>(error));
                // The parsed value is moved into shared ownership for the script, and the empty
                // optional fills the place of the reason.
                return std::make_tuple(std::make_shared<ResponseVO>(std::move(*vo)),
                                       std::optional<std::string>());
            },
            bridge::Defaults(0))
        .Property("_Result", [](const ResponseVO& r) { return base::Json(r._Result()); })
        .Method("GetErrorCode", &ResponseVO::GetErrorCode)
        .Method("GetResultErrorCode", &ResponseVO::GetResultErrorCode)
        .Method("GetResultErrorMsg", &ResponseVO::GetResultErrorMsg)
        .Method("GetResultValueString", &ResponseVO::GetResultValueString)
        .Method("GetResultValueInt", &ResponseVO::GetResultValueInt)
        .Method("GetContentList",
                [](const ResponseVO& r) { return base::Json(r.GetContentList()); })
        .Method("GetContentByIndex",
                [](const ResponseVO& r, int i) { return base::Json(r.GetContentByIndex(i)); })
        .Method("GetContent", [](const ResponseVO& r) { return base::Json(r.GetContent()); })
        .Method("GetEventFlag", &ResponseVO::GetEventFlag)
        .Method("GetTime", &ResponseVO::GetTime)
        .Method("GetEventData", &ResponseVO::GetEventData)
        .Method("GetStartLoadTime", &ResponseVO::GetStartLoadTime);

    // Nothing is generated from the struct: a code added to error_code.h reaches the scripts only
    // once it has a line here too. Name and value are written separately on each line, so check
    // that both name the same code when copying one.
    bridge::Class<ErrorCode>(lua, "ErrorCode")
        .Constant("CODE_OK", ErrorCode::CODE_OK)
        .Constant("CODE_ERROR", ErrorCode::CODE_ERROR)
        .Constant("CODE_SERVER_EXCEPTION", ErrorCode::CODE_SERVER_EXCEPTION)
        .Constant("CODE_SESSION_INVALID", ErrorCode::CODE_SESSION_INVALID)
        .Constant("CODE_SERVER_STATE_MAINTAIN", ErrorCode::CODE_SERVER_STATE_MAINTAIN)
        .Constant("CODE_CLIENT_FORCE_UPGRADE", ErrorCode::CODE_CLIENT_FORCE_UPGRADE)
        .Constant("CODE_USER_COMMAND_BLOCK", ErrorCode::CODE_USER_COMMAND_BLOCK)
        .Constant("CODE_WRONG_PARAM", ErrorCode::CODE_WRONG_PARAM)
        .Constant("CODE_ILLEGAL_REQUEST", ErrorCode::CODE_ILLEGAL_REQUEST)
        .Constant("CODE_STAMINA_NOT_ENOUGH", ErrorCode::CODE_STAMINA_NOT_ENOUGH)
        .Constant("CODE_USER_RESOURCE_LACK", ErrorCode::CODE_USER_RESOURCE_LACK)
        .Constant("CODE_ACCOUNT_DISABLED", ErrorCode::CODE_ACCOUNT_DISABLED)
        .Constant("CODE_ICON_TYPE_NOT_PERMIT", ErrorCode::CODE_ICON_TYPE_NOT_PERMIT)
        .Constant("CODE_ICON_SIZE_NOT_PERMIT", ErrorCode::CODE_ICON_SIZE_NOT_PERMIT)
        .Constant("CODE_ICON_UPLOAD_FAIL", ErrorCode::CODE_ICON_UPLOAD_FAIL)
        .Constant("CODE_ICON_NOT_ENOUGH_GOLD", ErrorCode::CODE_ICON_NOT_ENOUGH_GOLD)
        .Constant("CODE_LOGIN_WRONG_TYPE", ErrorCode::CODE_LOGIN_WRONG_TYPE)
        .Constant("CODE_LOGIN_WRONG_FACEBOOKID", ErrorCode::CODE_LOGIN_WRONG_FACEBOOKID)
        .Constant("CODE_FACEBOOK_OLD", ErrorCode::CODE_FACEBOOK_OLD)
        .Constant("CODE_LOGIN_ACCOUNT_NOT_EXISTS", ErrorCode::CODE_LOGIN_ACCOUNT_NOT_EXISTS)
        .Constant("CODE_LOGIN_WRONG_PASSWORD", ErrorCode::CODE_LOGIN_WRONG_PASSWORD)
        .Constant("CODE_BATTLE_EXCEPTION", ErrorCode::CODE_BATTLE_EXCEPTION)
        .Constant("CODE_USER_NAME_ALREADY_USED", ErrorCode::CODE_USER_NAME_ALREADY_USED)
        .Constant("CODE_UNION_NAME_ALREADY_USED", ErrorCode::CODE_UNION_NAME_ALREADY_USED)
        .Constant("CODE_UNION_ALREADY_IN_UNION", ErrorCode::CODE_UNION_ALREADY_IN_UNION)
        .Constant("CODE_UNION_ALREADY_REQUESTED", ErrorCode::CODE_UNION_ALREADY_REQUESTED)
        .Constant("CODE_UNION_NOT_AUTHORIZED", ErrorCode::CODE_UNION_NOT_AUTHORIZED)
        .Constant("CODE_UNION_NOT_IN_UNION", ErrorCode::CODE_UNION_NOT_IN_UNION)
        .Constant("CODE_UNION_SHORTNAME_ALREADY_USED", ErrorCode::CODE_UNION_SHORTNAME_ALREADY_USED)
        .Constant("CODE_UNION_MAP_FINISHED", ErrorCode::CODE_UNION_MAP_FINISHED)
        .Constant("CODE_UNION_FULL", ErrorCode::CODE_UNION_FULL)
        .Constant("CODE_UNION_ALREADY_SEND_STAMINA", ErrorCode::CODE_UNION_ALREADY_SEND_STAMINA)
        .Constant("CODE_UNION_RECV_STAMINA_LIMIT", ErrorCode::CODE_UNION_RECV_STAMINA_LIMIT)
        .Constant("CODE_UNION_ALREADY_IN_MY_UNION", ErrorCode::CODE_UNION_ALREADY_IN_MY_UNION)
        .Constant("CODE_WORLDBOSS_IS_DEAD", ErrorCode::CODE_WORLDBOSS_IS_DEAD)
        .Constant("CODE_PURCHASE_COMFIRM", ErrorCode::CODE_PURCHASE_COMFIRM)
        .Constant("CODE_WAREHOUSE_FULL", ErrorCode::CODE_WAREHOUSE_FULL)
        .Constant("CODE_UNLOCK_LEVEL_INVALID", ErrorCode::CODE_UNLOCK_LEVEL_INVALID);
}

}  // namespace shell

// The gateway's event arguments, put into ScriptValues by the HTTP manager.
template struct bridge::ErasedConvert<std::shared_ptr<shell::PhpLoader>>;
// The request and response are instantiated as pointers to const because HandlePhpError puts them
// into the event list in that form; a pointer to the non-const record is a different type and
// wouldn't match.
template struct bridge::ErasedConvert<std::shared_ptr<const base::HttpRequest>>;
template struct bridge::ErasedConvert<std::shared_ptr<const base::HttpResponse>>;
// The manager is covered as a plain pointer, unlike its neighbours here, which are shared
// pointers.
template struct bridge::ErasedConvert<shell::HttpManager*>;
// These lines stand outside namespace shell because an explicit instantiation has to be written in
// a namespace that encloses the template, and bridge isn't inside shell.
template struct bridge::ErasedConvert<std::shared_ptr<shell::NetCommand>>;
