#pragma once
// The manager through which the scripts use the game-server connection: it owns the TCP
// channel, pumps it once per frame, turns every complete frame into a message dispatched as
// an integer event (the message id, with the body bytes), and reports connection changes as
// "sys_tcp_connect_success" and "sys_tcp_disconnected". No heartbeat, reconnecting or request
// matching: the scripts decide those.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/handle.h"
#include "core/manager.h"
#include "net/msg_co_dec.h"
#include "net/request_msg.h"
#include "net/tcp_channel.h"

namespace shell {

class EventManager;

class NetworkManager : public Manager {
  public:
    // Deployment setting (config/shell.json) bounding incoming frames, in bytes.
    static constexpr const char* MaxFrameSizeSetting = "maxFrameSize";

    NetworkManager();
    ~NetworkManager() override;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void Connect(const std::string& host, int port);
    void Close();
    // One-way message. Throws when the channel is stopped (nothing is queued).
    void SendMessageNotice(int messageID, std::vector<std::uint8_t> message);
    // A message expecting a reply the scripts set on the returned record; `timeout` in
    // seconds, 0 or less for none. Request numbers count from 0 across the process.
    std::shared_ptr<RequestMsg> SendRequestMsg(int messageID, std::vector<std::uint8_t> message,
                                               float timeout = -1.0f);
    // One pump step: the channel's tick with the frame's scaled delta time, then every
    // complete message dispatched, in arrival order.
    void Tick();
    // The channel's callbacks; onDisconnected may also be called by the scripts.
    void onConnectFinish(bool success);
    void onDisconnected();

    bool IsConnected() const { return _tcpChannel && _tcpChannel->IsConnected(); }
    TcpChannel* Channel() const { return _tcpChannel.get(); }
    // The event manager messages go to; found in the registry unless one is handed in here.
    void SetEventManager(EventManager* events) { eventsOverride_ = events; }

    static int NextTid() { return sNextTid; }

  private:
    EventManager* Events();
    void SetUp();

    static int sNextTid;

    std::unique_ptr<TcpChannel> _tcpChannel;
    std::unique_ptr<MsgCoDec> _msgCoDec;
    EventManager* eventsOverride_ = nullptr;
    base::Handle<EventManager> events_;
};

}  // namespace shell
