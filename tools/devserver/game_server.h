#pragma once
// The development game server: TCP, speaking the frame protocol (4-byte big-endian length,
// 4-byte big-endian message id, body). Every message is echoed back unchanged except a few
// scripted ids:
//   10  heartbeat      -> 11 with the server time in milliseconds (8 bytes big-endian)
//   200 push notices   -> N notices of id 201 with bodies "notice 1" ... "notice N"; N is the
//                         body's 4-byte big-endian count (1 when the body is shorter)
//   299 close me       -> the server closes the connection
// Notices can also be pushed to every client at any time (Push). The fault switches shape
// every outgoing frame.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/socket.h"
#include "dev_faults.h"

namespace devserver {

class GameServer {
  public:
    static constexpr int kHeartbeat = 10;
    static constexpr int kHeartbeatReply = 11;
    static constexpr int kPushNotices = 200;
    static constexpr int kNotice = 201;
    static constexpr int kCloseMe = 299;

    explicit GameServer(DevFaults& faults);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    bool Start(const base::IpAddress& host, std::uint16_t port, std::string* error);
    void Stop();
    std::uint16_t Port() const { return port_; }

    // Sends one notice to every connected client; returns how many got it.
    int Push(int id, base::ByteView body);
    std::uint64_t MessagesReceived() const { return received_.load(); }
    int ClientCount() const;

  private:
    struct Client {
        base::Socket socket;
        std::mutex writeMutex;
        std::atomic<bool> open{true};
    };

    void AcceptLoop();
    void ClientLoop(std::shared_ptr<Client> client);
    void Answer(Client& client, int id, const base::Bytes& body);
    // Frames and writes one message, with the fault switches applied. False once the
    // connection is gone.
    bool WriteMessage(Client& client, int id, base::ByteView body);
    static bool WriteAll(Client& client, const std::uint8_t* data, std::size_t size,
                         bool oneByteAtATime);
    void CloseClient(Client& client);

    DevFaults& faults_;
    base::Socket listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    mutable std::mutex clientsMutex_;
    std::vector<std::shared_ptr<Client>> clients_;
    std::vector<std::thread> clientThreads_;
    std::atomic<std::uint64_t> received_{0};
};

}  // namespace devserver
