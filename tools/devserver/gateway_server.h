#pragma once
// The development server's HTTP side (cpp-httplib lives only in gateway_server.cpp):
//   POST /gateway/json.php        the central gateway
//   POST /game/gateway/json.php   the game server's gateway (listed by loadServerList)
//   GET|POST /control?switch=value&...   sets fault switches, answers them as JSON
//   GET|POST /control/push?id=N&body=text   pushes a notice to every TCP client
//   GET /www/get_client_version.php, GET /game/www/get_client_version.php   the client version
//   GET /update/query.php?game=&coreversion=&cppversion=&resversion=   the update query (with a
//                                 signing key: its X-Brakmor-Signature header)
//   GET /update/packages/FILE      package files, with byte ranges (206, 416)
//   GET /control/requests         the gateway requests received so far, as JSON (method,
//                                 path, Content-Type, Content-Length and body of each)
//   POST /updaty2/qv/saverror2.php   the error-collection endpoint (answers {"result":"ok"})
//   GET /control/errors           the error uploads received so far, as JSON (Content-Type,
//                                 body, the body parsed when it is JSON, the status answered)

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/ed25519.h"
#include "dev_faults.h"
#include "gateway_answers.h"
#include "update_content.h"

namespace devserver {

class GatewayServer {
  public:
    // Pushes a notice to the TCP clients; returns how many got it.
    using PushFn = std::function<int(int id, const std::string& body)>;

    // A certificate and private key (PEM files) make it serve HTTPS instead of HTTP.
    struct TlsFiles {
        std::string certFile;
        std::string keyFile;
    };

    GatewayServer(DevFaults& faults, PushFn push, const TlsFiles* tls = nullptr);
    ~GatewayServer();
    GatewayServer(const GatewayServer&) = delete;
    GatewayServer& operator=(const GatewayServer&) = delete;

    // Binds `host`:`port` (0 = chosen by the OS) and serves on a thread of its own.
    bool Start(const std::string& host, int port, std::string* error);
    void Stop();
    int Port() const;
    // Where loadServerList points and what it says about the TCP server.
    void SetContext(GatewayContext context);
    // What the update endpoints serve (must outlive the server); none: they answer 404.
    void SetUpdateContent(const UpdateContent* content);
    // Signs every update answer with this key (must outlive the server); none: unsigned.
    void SetSigningKey(const base::Ed25519PrivateKey* key);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
