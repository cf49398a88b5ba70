/*
 * Accepts TCP clients on one thread and gives each its own thread, which decodes frames and
 * answers them by message id. Answers and Push both end in WriteMessage, where the fault switches
 * act and a lock for each client keeps frames whole. clientsMutex_ guards the lists of clients and
 * threads, while a client's open flag tells the other threads that its connection is over. Stop is
 * final: nothing here clears stopping_ again.
 */
#include "game_server.h"

#include <chrono>
#include <stdexcept>

#include "net/msg_co_dec.h"
#include "net/tcp_stream_co_dec.h"

namespace devserver {

namespace {

// 50 ms, the longest an idle accept or client loop waits before it looks at stopping_ again.
constexpr int kPollMicros = 50'000;

void PutBigEndian32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Sleeps in small steps so a stopping server does not wait for a long delay.
void Nap(int ms, const std::atomic<bool>& stopping) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

GameServer::GameServer(DevFaults& faults) : faults_(faults) {}

GameServer::~GameServer() {
    Stop();
}

bool GameServer::Start(const base::IpAddress& host, std::uint16_t port, std::string* error) {
    base::SocketError err = base::SocketError::Success;
    listener_ = base::Socket::ListenTcp(host, port, 64, &err);
    if (!listener_.IsValid()) {
        if (error)
            *error = "cannot listen on " + host.ToString() + ":" + std::to_string(port) + ": " +
                     std::string(base::SocketErrorName(err));
        return false;
    }
    // Read back from the socket, since a requested port of 0 lets the system choose.
    port_ = listener_.LocalPort();
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void GameServer::Stop() {
    // Only the first call does the work, so the destructor may follow an explicit Stop().
    if (stopping_.exchange(true)) return;
    // Joined first, so no client or thread can be added once the lists are walked below.
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(clientsMutex_);
        for (auto& c : clients_) {
            // Wakes a client thread that is waiting on its socket. It is not closed here, as that
            // thread may still be using it.
            if (c->open) (void)c->socket.Shutdown(base::SocketShutdown::Both);
        }
        // The threads are moved out and joined without the lock, so ClientCount() and Push() are
        // not held up meanwhile.
        threads.swap(clientThreads_);
    }
    for (auto& t : threads) {
        if (t.joinable()) t.join();
    }
    listener_.Close();
}

int GameServer::ClientCount() const {
    std::lock_guard lock(clientsMutex_);
    int n = 0;
    // Closed clients stay in the list until the next accept, so its size would count too many.
    for (const auto& c : clients_) n += c->open ? 1 : 0;
    return n;
}

void GameServer::AcceptLoop() {
    while (!stopping_) {
        if (!listener_.Poll(kPollMicros, base::SelectMode::SelectRead)) continue;
        base::Socket s = listener_.Accept();
        if (!s.IsValid()) continue;
        (void)s.SetNoDelay(true);
        // Shared by the list, the client's thread and any running Push, so removal from the list
        // cannot free it under them.
        auto client = std::make_shared<Client>();
        client->socket = std::move(s);
        std::lock_guard lock(clientsMutex_);
        // Forget clients that have gone, so a long session does not pile them up.
        std::erase_if(clients_, [](const std::shared_ptr<Client>& c) { return !c->open; });
        clients_.push_back(client);
        clientThreads_.emplace_back([this, client] { ClientLoop(client); });
    }
}

void GameServer::ClientLoop(std::shared_ptr<Client> client) {
    // One decoder for each connection, because a frame may arrive over several receives.
    shell::TcpStreamCoDec codec;
    shell::MsgCoDec msgCoDec;
    std::vector<std::uint8_t> buffer(64 * 1024);
    while (!stopping_ && client->open) {
        if (!client->socket.Poll(kPollMicros, base::SelectMode::SelectRead)) continue;
        const base::IoResult r = client->socket.Receive(buffer.data(), buffer.size());
        // Zero bytes without WouldBlock means the peer has closed its side.
        if (!r.Ok() || r.bytes == 0) {
            if (r.error == base::SocketError::WouldBlock) continue;
            break;
        }
        if (!codec.Decode(buffer.data(), static_cast<int>(r.bytes))) break;
        // A single receive can complete several frames, so all are taken before waiting again.
        while (auto payload = codec.GetReceivedObject()) {
            // Too short to hold a message id; the payload is skipped and the connection stays.
            if (payload->size() < static_cast<std::size_t>(shell::MsgCoDec::MSG_ID_LEN)) continue;
            const shell::MsgObject msg = msgCoDec.Decode(*payload);
            ++received_;
            Answer(*client, msg.MsgID, msg.RawContent);
            // Answer may have closed the client, by kCloseMe or a failed write; frames still
            // queued are dropped.
            if (!client->open) break;
        }
    }
    CloseClient(*client);
}

void GameServer::Answer(Client& client, int id, const base::Bytes& body) {
    switch (id) {
        case kHeartbeat: {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
            std::uint8_t out[8];
            // Writes the time with the highest byte first: the shift runs from 56 at i = 0 down to
            // 0 at i = 7.
            for (int i = 0; i < 8; ++i)
                out[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(ms) >> (56 - 8 * i));
            WriteMessage(client, kHeartbeatReply, base::ByteView(out, 8));
            return;
        }
        case kPushNotices: {
            // A body under four bytes asks for one notice. Otherwise its first four bytes are the
            // count, capped at 100000: 00 00 00 03 sends "notice 1" to "notice 3", and 0 sends
            // none.
            std::uint32_t n = 1;
            if (body.size() >= 4)
                n = (std::uint32_t{body[0]} << 24) | (std::uint32_t{body[1]} << 16) |
                    (std::uint32_t{body[2]} << 8) | std::uint32_t{body[3]};
            n = std::min<std::uint32_t>(n, 100000);
            for (std::uint32_t i = 1; i <= n; ++i) {
                const std::string text = "notice " + std::to_string(i);
                if (!WriteMessage(client, kNotice, base::AsBytes(text))) return;
            }
            return;
        }
        case kCloseMe:
            CloseClient(client);
            return;
        default:
            // Any other id is echoed with its body unchanged.
            WriteMessage(client, id, body);
            return;
    }
}

int GameServer::Push(int id, base::ByteView body) {
    std::vector<std::shared_ptr<Client>> targets;
    {
        // Copied so that the lock is not held while writing, which may nap for delayMs on each
        // client.
        std::lock_guard lock(clientsMutex_);
        targets = clients_;
    }
    int n = 0;
    for (auto& c : targets) {
        if (c->open && WriteMessage(*c, id, body)) ++n;
    }
    return n;
}

bool GameServer::WriteMessage(Client& client, int id, base::ByteView body) {
    // Naps before taking writeMutex, so a delayed answer does not block other writers or
    // CloseClient.
    if (const int delay = faults_.delayMs.load(); delay > 0) Nap(delay, stopping_);
    std::vector<std::uint8_t> frame(8 + body.size());
    // The length covers the id and body but not itself: a 3-byte body makes an 11-byte frame with
    // length 7.
    PutBigEndian32(frame.data(), static_cast<std::uint32_t>(4 + body.size()));
    PutBigEndian32(frame.data() + 4, static_cast<std::uint32_t>(id));
    if (!body.empty()) std::copy(body.begin(), body.end(), frame.begin() + 8);

    std::lock_guard lock(client.writeMutex);
    // Checked under the lock, as the client may have closed during the nap.
    if (!client.open) return false;
    // exchange uses the switch up, so one frame gets it. Only the length field changes; -1 goes
    // out as FF FF FF FF.
    if (const std::int64_t bad = faults_.badLength.exchange(0); bad != 0)
        PutBigEndian32(frame.data(), static_cast<std::uint32_t>(static_cast<std::int32_t>(bad)));
    if (faults_.closeMidFrame.exchange(false)) {
        // Sends the first half, 5 bytes of an 11-byte frame. The client is closed inline because
        // CloseClient would take writeMutex again.
        WriteAll(client, frame.data(), frame.size() / 2, false);
        client.open = false;
        (void)client.socket.Shutdown(base::SocketShutdown::Both);
        return false;
    }
    if (!WriteAll(client, frame.data(), frame.size(), faults_.splitFrames.load())) {
        client.open = false;
        return false;
    }
    return true;
}

bool GameServer::WriteAll(Client& client, const std::uint8_t* data, std::size_t size,
                          bool oneByteAtATime) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t chunk = oneByteAtATime ? 1 : size - done;
        const base::IoResult r = client.socket.Send(data + done, chunk);
        // Nothing was sent, so done stays put and the same bytes are tried again once the socket
        // is writable.
        if (r.error == base::SocketError::WouldBlock) {
            client.socket.Poll(kPollMicros, base::SelectMode::SelectWrite);
            continue;
        }
        if (!r.Ok()) return false;
        done += r.bytes;
    }
    return true;
}

void GameServer::CloseClient(Client& client) {
    // Waits for a frame being written to finish; the exchange below makes a second close do
    // nothing.
    std::lock_guard lock(client.writeMutex);
    if (!client.open.exchange(false)) return;
    (void)client.socket.Shutdown(base::SocketShutdown::Both);
}

}  // namespace devserver
