#include "net/tcp_channel.h"

#include <stdexcept>
#include <utility>

#include "engine/log.h"

namespace shell {

TcpChannel::TcpChannel(int maxFrameSize)
    : _recvBuff(std::make_unique<std::uint8_t[]>(RecvBuffSize)), maxFrameSize_(maxFrameSize) {}

TcpChannel::~TcpChannel() {
    // The socket closes itself; a dying channel has no one left to tell.
    _streamCoDec.reset();
    _socket.reset();
}

std::optional<base::IpAddress> TcpChannel::GetTrueIp(const base::HostEntry& hostEntry) {
    std::optional<base::IpAddress> candidate;
    for (const base::IpAddress& address : hostEntry.addressList) {
        if (address.IsV6()) {
            candidate = address;
        } else if (address.IsV4() && !candidate) {
            candidate = address;
        }
    }
    return candidate;
}

void TcpChannel::Connect(const std::string& host, int port) {
    if (_state != ConnectionState::STOPPED) return;
    if (port < 0 || port > 65535)
        throw std::invalid_argument("port " + std::to_string(port) + " is out of range");

    std::optional<base::IpAddress> address = base::IpAddress::Parse(host);
    bool lookupFailed = false;
    if (!address) {
        base::HostEntry entry = base::ResolveHost(host);
        if (entry.error != base::SocketError::Success) {
            lookupFailed = true;
        } else {
            address = GetTrueIp(entry);
            if (!address)
                throw std::runtime_error("host \"" + host + "\" has no IPv4 or IPv6 address");
        }
    }

    std::unique_ptr<base::Socket> socket;
    if (!lookupFailed) {
        base::Socket s =
            base::Socket::CreateTcp(address->IsV6() ? base::AddressFamily::InterNetworkV6
                                                    : base::AddressFamily::InterNetwork);
        if (s.IsValid()) {
            // Errors of these calls are socket errors and, like the in-progress answer of the
            // connect itself, are left for the time-out to report.
            (void)s.SetBlocking(false);
            (void)s.SetNoDelay(true);
            (void)s.Connect(*address, static_cast<std::uint16_t>(port));
            socket = std::make_unique<base::Socket>(std::move(s));
        }
    }

    _socket = std::move(socket);
    _state = ConnectionState::CONNECTING;
    _connectingTime = 0.0f;
    _streamCoDec = std::make_unique<TcpStreamCoDec>(maxFrameSize_);
}

void TcpChannel::Close() {
    if (_state == ConnectionState::STOPPED) return;
    _state = ConnectionState::STOPPED;
    std::unique_ptr<base::Socket> socket = std::move(_socket);
    _streamCoDec.reset();
    if (socket) {
        engine::Log::Info("Socket Shutdown");
        (void)socket->Shutdown(base::SocketShutdown::Both);
        socket->Close();
    }
}

void TcpChannel::Tick(float deltaTime) {
    switch (_state) {
        case ConnectionState::CONNECTING: {
            _connectingTime += deltaTime;
            if (_connectingTime > ConnectTimeout) {
                Close();
                RaiseConnectFinish(false);
                return;
            }
            if (!_socket) return;
            const bool error = _socket->Poll(0, base::SelectMode::SelectError);
            const bool writable = _socket->Poll(0, base::SelectMode::SelectWrite);
            if (writable && !error) {
                _state = ConnectionState::CONNECTED;
                RaiseConnectFinish(true);
            }
            return;
        }
        case ConnectionState::CONNECTED:
            if (ReceiveQueue()) SendQueue();
            return;
        case ConnectionState::STOPPED:
            return;
    }
}

void TcpChannel::Send(std::vector<std::uint8_t> data) {
    if (!_streamCoDec) throw std::logic_error("Tcp Send: the channel is not connected");
    _streamCoDec->Encode(std::move(data));
}

std::optional<std::vector<std::uint8_t>> TcpChannel::Receive() {
    if (!_streamCoDec) return std::nullopt;
    return _streamCoDec->GetReceivedObject();
}

bool TcpChannel::ReceiveQueue() {
    if (_state != ConnectionState::CONNECTED) return true;
    for (;;) {
        const base::IoResult r = _socket->Receive(_recvBuff.get(), RecvBuffSize);
        if (r.error == base::SocketError::WouldBlock) return true;
        if (!r.Ok()) {
            Fail(true, "Tcp Receive Error: " + std::string(base::SocketErrorName(r.error)));
            return false;
        }
        if (r.bytes == 0) {
            // The socket had something to say and it was the end of the stream: the server
            // closed its side (FIN). A non-blocking read with nothing to read fails with
            // WouldBlock instead, so a 0 here is never "nothing this tick".
            Fail(true, std::string("Tcp Receive Error: ") + kEndOfStream);
            return false;
        }
        if (!_streamCoDec->Decode(_recvBuff.get(), static_cast<int>(r.bytes))) {
            // A corrupt length leaves the rest of the stream unreadable: same end as a read error.
            Fail(true, "Tcp Receive Error: InvalidFrameLength " +
                           std::to_string(_streamCoDec->InvalidFrameLength()) +
                           " (the maximum is " + std::to_string(_streamCoDec->MaxFrameSize()) +
                           ")");
            return false;
        }
    }
}

void TcpChannel::SendQueue() {
    while (_state == ConnectionState::CONNECTED) {
        const std::uint8_t* bytes = nullptr;
        // Everything queued goes out in as few writes as the socket takes.
        const int left = _streamCoDec->GetSendingBatch(bytes);
        if (left == 0) return;
        const base::IoResult r = _socket->Send(bytes, static_cast<std::size_t>(left));
        if (r.error == base::SocketError::WouldBlock) return;
        if (!r.Ok()) {
            Fail(false, "Tcp Send Error: " + std::string(base::SocketErrorName(r.error)));
            return;
        }
        if (r.bytes == 0) return;  // no room after all; try again next tick
        _streamCoDec->FinishSendingBytes(static_cast<int>(r.bytes));
    }
}

void TcpChannel::Fail(bool warning, const std::string& message) {
    if (warning) {
        engine::Log::Warning(message);
    } else {
        engine::Log::Info(message);
    }
    Close();
    RaiseDisconnect();
}

void TcpChannel::RaiseConnectFinish(bool success) {
    // A copy, so a handler that adds handlers does not disturb this round.
    const auto handlers = OnConnectFinish;
    for (const auto& handler : handlers) {
        if (handler) handler(success);
    }
}

void TcpChannel::RaiseDisconnect() {
    const auto handlers = OnDisconnect;
    for (const auto& handler : handlers) {
        if (handler) handler();
    }
}

}  // namespace shell
