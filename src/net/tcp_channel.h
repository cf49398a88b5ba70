#pragma once
// The one TCP connection to the game server: a non-blocking socket that is connected, read and
// written only inside Tick, once per frame on the main thread. Framing is the stream codec's
// work; the channel moves bytes between the socket and the codec and reports connection
// events through two multicast callback lists.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/socket.h"
#include "net/tcp_stream_co_dec.h"

namespace shell {

class TcpChannel {
  public:
    enum class ConnectionState : std::int32_t { STOPPED = 0, CONNECTING = 1, CONNECTED = 2 };

    static constexpr float ConnectTimeout = 3.0f;
    static constexpr int RecvBuffSize = 1024;
    // What a clean close by the server is called after "Tcp Receive Error: ": the socket
    // error enumeration's name for a graceful shutdown by the peer.
    static constexpr const char* kEndOfStream = "Disconnecting (the server closed the connection)";

    // `maxFrameSize` bounds the incoming frames the codec of each connection accepts.
    explicit TcpChannel(int maxFrameSize = TcpStreamCoDec::DefaultMaxFrameSize);
    ~TcpChannel();
    TcpChannel(const TcpChannel&) = delete;
    TcpChannel& operator=(const TcpChannel&) = delete;

    // Starts an attempt unless the state is STOPPED. A failed name lookup or socket call is not
    // reported here: the attempt then runs into the time-out. Throws std::invalid_argument for
    // a port outside 0..65535 and std::runtime_error when the name resolves to no IPv4 or IPv6
    // address; the state stays STOPPED then.
    void Connect(const std::string& host, int port);
    // Drops the socket, the codec and everything queued or partly received. Raises nothing.
    void Close();
    void Tick(float deltaTime);
    // Queues one payload for the next ticks. Throws std::logic_error when there is no codec
    // (the channel is stopped): nothing is queued then.
    void Send(std::vector<std::uint8_t> data);
    // The oldest complete incoming payload, or none.
    std::optional<std::vector<std::uint8_t>> Receive();

    bool IsConnected() const { return _state == ConnectionState::CONNECTED; }
    ConnectionState State() const { return _state; }
    float ConnectingTime() const { return _connectingTime; }
    bool HasSocket() const { return _socket != nullptr; }
    // The socket of the current attempt, or nullptr (tests force socket faults through it).
    base::Socket* SocketForTesting() const { return _socket.get(); }
    // The codec of the current connection, or nullptr (tests and diagnostics).
    const TcpStreamCoDec* StreamCoDec() const { return _streamCoDec.get(); }
    int MaxFrameSize() const { return maxFrameSize_; }
    void SetMaxFrameSize(int maxFrameSize) { maxFrameSize_ = maxFrameSize; }

    // The last IPv6 address of the list if it has any, else its first IPv4 address, else none.
    static std::optional<base::IpAddress> GetTrueIp(const base::HostEntry& hostEntry);

    // The reading half of a tick: reads until the socket has nothing more. False when the
    // connection broke (it is closed and OnDisconnect has been raised).
    bool ReceiveQueue();
    // The writing half: writes queued frames, in order, until the socket would block, many
    // frames per write (the codec's batches).
    void SendQueue();

    // Called in the order added. Handlers may call Connect or Close.
    std::vector<std::function<void(bool)>> OnConnectFinish;
    std::vector<std::function<void()>> OnDisconnect;

  private:
    void RaiseConnectFinish(bool success);
    void RaiseDisconnect();
    // Closes after a read or write fault, then tells the owner.
    void Fail(bool warning, const std::string& message);

    std::unique_ptr<base::Socket> _socket;
    std::unique_ptr<TcpStreamCoDec> _streamCoDec;
    ConnectionState _state = ConnectionState::STOPPED;
    float _connectingTime = 0.0f;
    std::unique_ptr<std::uint8_t[]> _recvBuff;
    int maxFrameSize_;
};

}  // namespace shell
