/*
 * Joins the TCP channel to the event manager. Awake builds the channel and the codec, and until
 * then connecting and sending throw. Sends only queue bytes; each Update lets the channel do its
 * socket work, then decodes and dispatches what has arrived. Connection changes reach the same
 * event manager through callbacks registered on the channel during set-up.
 */
#include "net/network_manager.h"

#include <stdexcept>
#include <utility>

#include "core/app_facade.h"
#include "core/event_def.h"
#include "core/event_manager.h"
#include "core/manager_name.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/time.h"

namespace shell {

int NetworkManager::sNextTid = 0;

namespace {

int ConfiguredMaxFrameSize() {
    if (const engine::App* app = engine::App::Current()) {
        const base::Json& config = app->Package().Config();
        auto it = config.find(NetworkManager::MaxFrameSizeSetting);
        if (it != config.end() && it->is_number_integer()) {
            const auto v = it->get<std::int64_t>();
            // The upper bound is computed in 64 bits so the multiplication cannot overflow int.
            // Zero, negative values and anything above 64 times the default get the warning and
            // then the default.
            if (v > 0 && v <= TcpStreamCoDec::DefaultMaxFrameSize * std::int64_t{64})
                return static_cast<int>(v);
            engine::Log::Warning("\"maxFrameSize\" " + std::to_string(v) +
                                 " is out of range; using the default");
        }
    }
    return TcpStreamCoDec::DefaultMaxFrameSize;
}

}  // namespace

NetworkManager::NetworkManager() = default;
NetworkManager::~NetworkManager() = default;

void NetworkManager::Awake() {
    SetUp();
}

void NetworkManager::SetUp() {
    // A repeated call stops here, so a live connection is not replaced and the callbacks are not
    // registered twice.
    if (_tcpChannel) return;
    _tcpChannel = std::make_unique<TcpChannel>(ConfiguredMaxFrameSize());
    _tcpChannel->OnConnectFinish.push_back([this](bool success) { onConnectFinish(success); });
    _tcpChannel->OnDisconnect.push_back([this] { onDisconnected(); });
    _msgCoDec = std::make_unique<MsgCoDec>();
}

void NetworkManager::Update() {
    Tick();
}

void NetworkManager::OnDestroy() {
    Close();
}

void NetworkManager::Connect(const std::string& host, int port) {
    if (!_tcpChannel)
        throw std::logic_error("NetworkManager.Connect: the manager is not set up yet");
    _tcpChannel->Connect(host, port);
}

void NetworkManager::Close() {
    if (_tcpChannel) _tcpChannel->Close();
}

void NetworkManager::SendMessageNotice(int messageID, std::vector<std::uint8_t> message) {
    if (!_tcpChannel)
        throw std::logic_error("NetworkManager.SendMessageNotice: the manager is not set up yet");
    _tcpChannel->Send(_msgCoDec->Encode(messageID, MsgType::NOTICE, 0, message));
}

std::shared_ptr<RequestMsg> NetworkManager::SendRequestMsg(int messageID,
                                                           std::vector<std::uint8_t> message,
                                                           float timeout) {
    if (!_tcpChannel)
        throw std::logic_error("NetworkManager.SendRequestMsg: the manager is not set up yet");
    // The number is taken even when the send fails, as the record would have had it.
    const int number = sNextTid++;
    _tcpChannel->Send(_msgCoDec->Encode(messageID, MsgType::REQUEST, number, message));
    // Created after the send, so the timeout starts once the bytes are queued, and a send that
    // throws yields no record.
    return std::make_shared<RequestMsg>(number, timeout);
}

void NetworkManager::Tick() {
    if (!_tcpChannel) return;
    _tcpChannel->Tick(static_cast<float>(engine::Time::DeltaTime()));
    // The channel is asked again on each pass because a handler may close it; Receive then returns
    // none and the loop ends.
    while (std::optional<std::vector<std::uint8_t>> payload = _tcpChannel->Receive()) {
        MsgObject msg;
        try {
            msg = _msgCoDec->Decode(*payload);
        } catch (const std::invalid_argument& e) {
            engine::Log::Error(std::string("Tcp message dropped: ") + e.what());
            continue;
        }
        EventManager* events = Events();
        // Without an event manager the message is discarded, but the loop still empties the
        // channel's queue.
        if (!events) continue;
        events->DispatchEvent(static_cast<std::int32_t>(msg.MsgID),
                              ScriptValue(std::move(msg.RawContent)));
    }
}

void NetworkManager::onConnectFinish(bool success) {
    // A failed attempt raises the same event as a lost connection, so listeners cannot tell the
    // two apart by the event alone.
    if (EventManager* events = Events())
        events->DispatchEvent(success ? EventDef::SYS_TCP_CONNECT_FINISH
                                      : EventDef::SYS_TCP_DISCONNECTED);
}

void NetworkManager::onDisconnected() {
    if (EventManager* events = Events()) events->DispatchEvent(EventDef::SYS_TCP_DISCONNECTED);
}

EventManager* NetworkManager::Events() {
    if (eventsOverride_) return eventsOverride_;
    // The lookup is repeated while the handle tests empty, so an event manager registered later is
    // still found.
    if (!events_) events_ = AppFacade::Instance().GetManager<EventManager>(ManagerName::Event);
    return events_.Get();
}

}  // namespace shell
