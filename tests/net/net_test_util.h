#pragma once
// Shared by the networking tests (and the whole-program networking test): frames built by
// hand, a loopback peer made of plain sockets, bounded waits, and the development server run
// as a child process whose service lines are read from its standard output.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/http_client.h"
#include "base/socket.h"
#include "devserver/dev_server_process.h"

namespace nettest {

using Bytes = std::vector<std::uint8_t>;

inline void PutBE32(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// A frame of a raw payload: its 4-byte big-endian length, then the payload.
inline Bytes RawFrame(const Bytes& payload) {
    Bytes out;
    PutBE32(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A frame of a message: length, message id, body.
inline Bytes MsgFrame(int id, const Bytes& body) {
    Bytes payload;
    PutBE32(payload, static_cast<std::uint32_t>(id));
    payload.insert(payload.end(), body.begin(), body.end());
    return RawFrame(payload);
}

inline Bytes B(std::string_view text) {
    return base::ToBytes(text);
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Polls `done` up to `limit`, yielding a millisecond between looks. The limit only keeps a
// broken test from hanging; it is never what a test asserts on.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A blocking GET, for steering the development server's switches and reading what it got.
inline std::string HttpGet(const std::string& url) {
    base::HttpClient client;
    std::string body;
    bool done = false;
    base::HttpRequest req;
    req.url = url;
    client.Send(req, [&](base::HttpClient::RequestId, const base::HttpResult& r) {
        if (r.response) body = r.response->body;
        done = true;
    });
    for (int i = 0; i < 5000 && !done; ++i) client.Poll(std::chrono::milliseconds(2));
    return body;
}

// The server end of a loopback connection, driven by the test on its own thread.
class LoopbackPeer {
  public:
    explicit LoopbackPeer(base::IpAddress address = base::IpAddress::Loopback()) {
        listener_ = base::Socket::ListenTcp(address, 0);
        if (!listener_.IsValid()) throw std::runtime_error("cannot listen on loopback");
    }

    std::uint16_t Port() const { return listener_.LocalPort(); }

    // Takes the pending connection (after the client's connect), blocking.
    bool Accept() {
        if (!listener_.Poll(5'000'000, base::SelectMode::SelectRead)) return false;
        conn_ = listener_.Accept();
        return conn_.IsValid();
    }
    base::Socket& Conn() { return conn_; }

    void Send(const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            auto r = conn_.Send(bytes.data() + done, bytes.size() - done);
            if (!r.Ok())
                throw std::runtime_error("peer send failed: " +
                                         std::string(base::SocketErrorName(r.error)));
            done += r.bytes;
        }
    }

    // Reads until `n` bytes arrived (or the limit passed / the connection ended).
    Bytes Read(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        Bytes out;
        const auto end = std::chrono::steady_clock::now() + limit;
        std::uint8_t buf[4096];
        while (out.size() < n && std::chrono::steady_clock::now() < end) {
            if (!conn_.Poll(10'000, base::SelectMode::SelectRead)) continue;
            auto r = conn_.Receive(buf, std::min(sizeof buf, n - out.size()));
            if (!r.Ok() || r.bytes == 0) break;
            out.insert(out.end(), buf, buf + r.bytes);
        }
        return out;
    }

    // Ends the connection with a reset instead of a graceful close.
    void Reset() {
        (void)conn_.SetLinger(true, 0);
        conn_.Close();
    }
    void CloseListener() { listener_.Close(); }

  private:
    base::Socket listener_;
    base::Socket conn_;
};

// A port on which nothing listens (bound once, then released).
inline std::uint16_t ClosedPort() {
    base::Socket s = base::Socket::ListenTcp(base::IpAddress::Loopback(), 0);
    const std::uint16_t port = s.LocalPort();
    s.Close();
    return port;
}

// brakmor-devserver as a child process.
using DevServer = devserver::DevServerProcess;

}  // namespace nettest
