/*
 * Builds the JSON envelope that carries a batch of commands, and reads the first command's name
 * back from such a text. Build nests the caller's fields and the command list under "args" beside
 * "tUri", and BuildText turns that into text. FirstCommandName walks the same keys, so renaming
 * one means changing both sides.
 */
#include "net/http/command_envelope.h"

namespace shell {

base::Json CommandEnvelope::Build(const Args& args, const std::vector<const NetCommand*>& commands,
                                  const std::string& tUri) {
    base::Json list = base::Json::array();
    for (const NetCommand* command : commands) {
        // Null entries are skipped; with none left, "commands" is still an empty array, not null.
        if (command) list.push_back(command->DumpJson());
    }
    base::Json a = base::Json::object();
    a["resversion"] = args.resversion;
    a["version"] = args.version;
    a["client"] = args.client;
    a["userid"] = args.userid;
    a["sessionid"] = args.sessionid;
    a["commands"] = std::move(list);
    base::Json envelope = base::Json::object();
    envelope["tUri"] = tUri;
    envelope["args"] = std::move(a);
    return envelope;
}

std::string CommandEnvelope::BuildText(const Args& args,
                                       const std::vector<const NetCommand*>& commands,
                                       const std::string& tUri) {
    return base::DumpJson(Build(args, commands, tUri));
}

std::string CommandEnvelope::ServerListRequest(int resversion, int version, int client) {
    NetCommand command("ServerService", "loadServerList");
    command.AddParam("deviceid", 1).AddParam("logintype", 1);
    // The user and session ids keep the defaults of Args.
    Args args;
    args.resversion = resversion;
    args.version = version;
    args.client = client;
    return BuildText(args, {&command});
}

// Each lookup checks presence and type before using the value, so a body of another shape gives an
// empty string. A ServerListRequest text would give "ServerService.loadServerList", provided its
// default tUri equals SendCommandUri.
std::string CommandEnvelope::FirstCommandName(const std::string& body) {
    base::JsonParseResult parsed = base::ParseJson(body);
    if (!parsed || !parsed.value.is_object()) return {};
    const base::Json& doc = parsed.value;
    auto uri = doc.find("tUri");
    if (uri == doc.end() || !uri->is_string() || uri->get<std::string>() != SendCommandUri)
        return {};
    auto args = doc.find("args");
    if (args == doc.end() || !args->is_object()) return {};
    auto commands = args->find("commands");
    // The empty check must come before front(), which needs at least one element.
    if (commands == args->end() || !commands->is_array() || commands->empty()) return {};
    const base::Json& first = commands->front();
    if (!first.is_object()) return {};
    auto cls = first.find("class");
    auto method = first.find("method");
    if (cls == first.end() || method == first.end() || !cls->is_string() || !method->is_string())
        return {};
    return cls->get<std::string>() + "." + method->get<std::string>();
}

}  // namespace shell
