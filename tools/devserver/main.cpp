// brakmor-devserver: the servers the shell talks to, on loopback, for development, the demo
// and the tests. Prints one line per service once everything listens, then "ready":
//
//   gateway http://127.0.0.1:PORT/gateway/json.php
//   game-gateway http://127.0.0.1:PORT/game/gateway/json.php
//   control http://127.0.0.1:PORT/control
//   game 127.0.0.1:PORT
//   client-version http://127.0.0.1:PORT/www/get_client_version.php
//   update http://127.0.0.1:PORT/update/query.php
//   packages http://127.0.0.1:PORT/update/packages/
//   errors http://127.0.0.1:PORT/updaty2/qv/saverror2.php
//   update-public-key BASE64                               (with --sign-key)
//   gateway-tls https://127.0.0.1:PORT/gateway/json.php   (with --tls-cert and --tls-key)
//   ready
//
// Runs until SIGINT or SIGTERM (or until stdin closes, with --exit-on-eof). Every port is
// bound exclusively: a second server on a port already taken fails at once. Exit statuses
// follow brakmor's: 0 after a stop, 2 for a wrong command line, content directory or a port
// it cannot listen on.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "base/ed25519.h"
#include "base/socket.h"
#include "dev_faults.h"
#include "game_server.h"
#include "gateway_server.h"
#include "update_content.h"

namespace {

// Written by the signal handler and polled by the loop at the end of main. A handler may do little
// more than set a flag of this type, so stopping the servers is left to main.
volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) {
    gStop = 1;
}

// The library's own checks word their errors in their own way and its errors exit with codes of
// its own; these say what the option wants, like brakmor's.
CLI::Validator Port() {
    // An empty string from the lambda means the text is accepted. std::stol throws on empty,
    // non-numeric or overlong input, and the catch lets all of these fall through to the one
    // message. `used` catches trailing text: "80x" parses as 80 with used == 2, but the size is 3,
    // so it is refused; "70000" parses whole and fails on the range.
    return CLI::Validator(
        [](std::string& text) -> std::string {
            try {
                std::size_t used = 0;
                const long v = std::stol(text, &used);
                if (used == text.size() && v >= 0 && v <= 65535) return {};
            } catch (...) {
            }
            return "must be a whole number from 0 to 65535, got \"" + text + "\"";
        },
        "PORT");
}

CLI::Validator ExistingDirectory() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::error_code ec;
            // The error_code form does not throw, so a path that cannot be examined gets the same
            // message as one that is missing.
            if (std::filesystem::is_directory(text, ec)) return {};
            return "must be an existing directory, got \"" + text + "\"";
        },
        "DIR");
}

std::string UrlHost(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int httpPort = 0;
    int tcpPort = 0;
    bool exitOnEof = false;
    std::string tlsCert, tlsKey;
    std::vector<std::string> faultArgs;
    std::string contentDir;
    std::string signKeyFile;

    CLI::App app{
        "brakmor-devserver: the gateway and game servers of Brakmor on one machine.\n"
        "Examples:\n"
        "  brakmor-devserver                       OS-chosen ports on 127.0.0.1\n"
        "  brakmor-devserver --http-port 10240 --tcp-port 9000\n"
        "  brakmor-devserver --fault delay_ms=500 --fault split_frames=1\n"
        "  curl 'http://127.0.0.1:PORT/control?http_status=500'   switch a fault while running"};
    app.add_option("--host", host, "Address to listen on (loopback; 127.0.0.1 or ::1)");
    app.add_option("--http-port", httpPort,
                   "Port of the HTTP gateways and the control endpoint (0 = any; default: one "
                   "the OS picks)")
        ->check(Port());
    app.add_option("--tcp-port", tcpPort,
                   "Port of the TCP game server (0 = any; default: one the OS picks)")
        ->check(Port());
    app.add_option(
        "--fault", faultArgs,
        "A fault switch NAME=VALUE: delay_ms, hold_ms, http_status, answer "
        "(normal|garbage|wrongshape|badutf8|huge), huge_bytes, split_frames, close_mid_frame, "
        "bad_length, "
        "throttle_bps, cut_after, ignore_range, list_when_current, md5 (normal|wrong|upper), "
        "query_status, client_version_status, package_status, min_client, update_answer, "
        "client_version_answer, signature (normal|missing|bad|tampered), swap_package "
        "(see docs/devserver.md)");
    app.add_option("--content", contentDir,
                   "Update content directory: update.json and the package archives it names")
        ->check(ExistingDirectory());
    app.add_option("--sign-key", signKeyFile,
                   "Ed25519 private key (PEM, openssl genpkey -algorithm ed25519): sign every "
                   "update answer (header X-Brakmor-Signature); prints update-public-key");
    app.add_option("--tls-cert", tlsCert,
                   "PEM certificate: also serve the gateways over HTTPS on another port");
    app.add_option("--tls-key", tlsKey, "PEM private key of --tls-cert");
    app.add_flag("--exit-on-eof", exitOnEof,
                 "Stop when standard input closes (for a parent process)");
    try {
        // CallForHelp derives from ParseError, so its handler has to come first; the other way
        // round, --help would end as a command-line error with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "brakmor-devserver: " << e.what() << " (see --help)\n";
        return 2;
    }

    devserver::DevFaults faults;
    for (const std::string& arg : faultArgs) {
        // Only the first '=' splits, so a value may contain more of them. "delay_ms=500" gives
        // "delay_ms" and "500"; a bare name such as "split_frames" has no '=' and is applied with
        // the value "1".
        const auto eq = arg.find('=');
        std::string error;
        if (!faults.Apply(arg.substr(0, eq), eq == std::string::npos ? "1" : arg.substr(eq + 1),
                          &error)) {
            std::cerr << "brakmor-devserver: --fault " << arg << ": " << error << "\n";
            return 2;
        }
    }
    // Checked before any server starts. The game server takes the parsed address, while the
    // gateways and the printed URLs use the text in `host`.
    const auto address = base::IpAddress::Parse(host);
    if (!address) {
        std::cerr << "brakmor-devserver: --host needs a literal address, not \"" << host << "\"\n";
        return 2;
    }

    // The gateways receive a pointer to this key, so it is declared before them and outlives them.
    std::optional<base::Ed25519PrivateKey> signKey;
    if (!signKeyFile.empty()) {
        auto key = base::Ed25519PrivateKey::ReadFile(signKeyFile);
        if (!key) {
            std::cerr << "brakmor-devserver: --sign-key " << key.Error() << "\n";
            return 2;
        }
        signKey = std::move(*key);
    }

    // Installed before the servers start: a signal during start-up is remembered in gStop, and the
    // wait loop then ends at its first test. With SIGPIPE ignored, writing to a connection the
    // peer has closed returns an error instead of ending the process.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    devserver::UpdateContent updateContent;
    // Made absolute once, so later lookups do not depend on the working directory.
    if (!contentDir.empty()) updateContent.SetDirectory(std::filesystem::absolute(contentDir));

    // Started first because the gateways' callbacks hold a reference to it and the context below
    // needs its port. Being declared before them, it is also destroyed after them.
    devserver::GameServer game(faults);
    std::string error;
    // The narrowing cast loses nothing: Port() has limited the option to 0..65535, and the default
    // is 0.
    if (!game.Start(*address, static_cast<std::uint16_t>(tcpPort), &error)) {
        std::cerr << "brakmor-devserver: " << error << "\n";
        return 2;
    }
    devserver::GatewayServer gateway(faults, [&game](int id, const std::string& body) {
        return game.Push(id, base::AsBytes(body));
    });
    if (!gateway.Start(host, httpPort, &error)) {
        std::cerr << "brakmor-devserver: " << error << "\n";
        // A failed start stops whatever is already running before main returns; the TLS branch
        // below does the same for two servers.
        game.Stop();
        return 2;
    }
    std::unique_ptr<devserver::GatewayServer> tlsGateway;
    if (!tlsCert.empty() || !tlsKey.empty()) {
        // Passed by address; it lives to the end of this block, which covers both the constructor
        // and Start.
        const devserver::GatewayServer::TlsFiles files{tlsCert, tlsKey};
        tlsGateway = std::make_unique<devserver::GatewayServer>(
            faults,
            [&game](int id, const std::string& body) { return game.Push(id, base::AsBytes(body)); },
            &files);
        if (!tlsGateway->Start(host, 0, &error)) {
            std::cerr << "brakmor-devserver: " << error << "\n";
            gateway.Stop();
            game.Stop();
            return 2;
        }
    }
    // Can only be built after Start: with --http-port 0 the real port is not known until the
    // gateway listens.
    const std::string base = "http://" + UrlHost(host) + ":" + std::to_string(gateway.Port());
    devserver::GatewayContext context;
    context.gameGatewayUrl = base + "/game/gateway/json.php";
    context.tcpHost = host;
    context.tcpPort = game.Port();
    gateway.SetContext(context);
    gateway.SetUpdateContent(&updateContent);
    if (signKey) gateway.SetSigningKey(&*signKey);
    // The TLS gateway shares the context, the update content and the key, so the game gateway URL
    // it is given is the plain http one as well.
    if (tlsGateway) {
        tlsGateway->SetContext(context);
        tlsGateway->SetUpdateContent(&updateContent);
        if (signKey) tlsGateway->SetSigningKey(&*signKey);
    }

    std::printf("gateway %s/gateway/json.php\n", base.c_str());
    std::printf("game-gateway %s\n", context.gameGatewayUrl.c_str());
    std::printf("control %s/control\n", base.c_str());
    std::printf("game %s:%u\n", UrlHost(host).c_str(), static_cast<unsigned>(game.Port()));
    std::printf("client-version %s/www/get_client_version.php\n", base.c_str());
    std::printf("update %s/update/query.php\n", base.c_str());
    std::printf("packages %s/update/packages/\n", base.c_str());
    std::printf("errors %s/updaty2/qv/saverror2.php\n", base.c_str());
    // The key a client's "updatePublicKeys" names, as the Base64 of its 32 bytes.
    if (signKey) std::printf("update-public-key %s\n", signKey->PublicKey().ToBase64().c_str());
    if (tlsGateway)
        std::printf("gateway-tls https://%s:%d/gateway/json.php\n", UrlHost(host).c_str(),
                    tlsGateway->Port());
    std::printf("ready\n");
    // Into a pipe stdout is fully buffered, so without the flush a parent process waiting for
    // "ready" would see nothing while the loop below runs.
    std::fflush(stdout);

    while (!gStop) {
        if (exitOnEof) {
            // The 100 ms timeout takes the place of the sleep in the other branch, so gStop is
            // still looked at regularly. Input that arrives is read and thrown away; a read of 0
            // (the other end closed) or -1 leaves the loop. A signal makes poll return -1, which
            // skips the read and goes back to the test of gStop.
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buf[256];
                if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // The gateways stop before the game server because their callbacks push into it.
    if (tlsGateway) tlsGateway->Stop();
    gateway.Stop();
    game.Stop();
    return 0;
}
