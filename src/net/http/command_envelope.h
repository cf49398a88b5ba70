#pragma once
// The JSON envelope a gateway call posts: {"tUri": ..., "args": {"resversion", "version",
// "client", "userid", "sessionid", "commands": [...]}}, written compactly in exactly this key
// order (the servers compare texts).

#include <string>
#include <vector>

#include "base/json.h"
#include "net/http/net_command.h"

namespace shell {

class CommandEnvelope {
  public:
    static constexpr const char* SendCommandUri = "Command.sendCommand";

    struct Args {
        int resversion = 0;
        int version = 0;
        // 2 on iOS devices, 1 elsewhere.
        int client = 1;
        std::string userid;
        std::string sessionid;
    };

    static base::Json Build(const Args& args, const std::vector<const NetCommand*>& commands,
                            const std::string& tUri = SendCommandUri);
    // The compact text of Build.
    static std::string BuildText(const Args& args, const std::vector<const NetCommand*>& commands,
                                 const std::string& tUri = SendCommandUri);

    // The server-list request the version check sends before the scripts run: one command
    // "ServerService"."loadServerList" with "deviceid" = 1 and "logintype" = 1, empty user and
    // session.
    static std::string ServerListRequest(int resversion, int version, int client);

    // For a command envelope ("tUri" is "Command.sendCommand"), the first command's class and
    // method joined by a dot; "" for any other text.
    static std::string FirstCommandName(const std::string& body);
};

}  // namespace shell
