#pragma once
// The publish-and-subscribe hub. Handlers registered in the shell (or by scripts through the
// binding) are called in registration order, then the scripts' dispatcher "EVTM.dispatch"
// with the key and the parameter. A dispatch from another thread is queued and delivered on
// the main thread in the next frame step, in order of arrival.
//
// Registration is main-thread only. A dispatch calls the chain as it was when the dispatch
// began: handlers added or removed by a handler take effect from the next dispatch.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/concurrent_queue.h"
#include "core/event_handler.h"
#include "core/manager.h"
#include "core/script_value.h"
#include "core/x_event.h"

namespace bridge {
class LuaState;
}

namespace shell {

class ScriptHost;

class EventManager : public Manager {
  public:
    using HandlerChain = std::vector<EventHandler>;

    EventManager();
    ~EventManager() override;

    void Awake() override;
    // Delivers the events queued by other threads.
    void Update() override;

    void RegisterEvent(std::int32_t id, EventHandler handler);
    void RegisterEvent(std::string_view name, EventHandler handler);
    // Removes the last registration of the handler; an emptied chain drops its key.
    void UnregisterEvent(std::int32_t id, const EventHandler& handler);
    void UnregisterEvent(std::string_view name, const EventHandler& handler);
    // Any thread. On the main thread the event is delivered before this returns (and a
    // handler's exception comes out here); elsewhere it is queued for the next frame.
    void DispatchEvent(std::int32_t id, ScriptValue param = {});
    void DispatchEvent(std::string_view name, ScriptValue param = {});
    // Drops every integer-keyed registration; name-keyed ones stay.
    void Clear();
    bool IsMainThread() const { return std::this_thread::get_id() == mainThreadId; }

    // The same operations under the names the rest of the shell also uses.
    void AddEventListener(std::int32_t id, EventHandler handler) {
        RegisterEvent(id, std::move(handler));
    }
    void AddEventListener(std::string_view name, EventHandler handler) {
        RegisterEvent(name, std::move(handler));
    }
    void RemoveEventListener(std::int32_t id, const EventHandler& handler) {
        UnregisterEvent(id, handler);
    }
    void RemoveEventListener(std::string_view name, const EventHandler& handler) {
        UnregisterEvent(name, handler);
    }

    // Handlers registered for a key (0 when the key is unknown).
    std::size_t HandlerCount(std::int32_t id) const;
    std::size_t HandlerCount(std::string_view name) const;
    // Events waiting for the next frame.
    std::size_t QueuedCount() const { return _tobeDispatchedEvents.Count(); }

    // The VM "EVTM.dispatch" is called in. By default the Lua manager's; a program or test
    // that runs without the manager registry hands one in here (nullptr: back to the default).
    void SetLuaState(bridge::LuaState* lua) { luaOverride_ = lua; }

  private:
    // Event names are short and come from code, not from outside: a word-at-a-time mix,
    // inline, is enough and much quicker than the library's byte hash.
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
            const char* p = s.data();
            std::size_t n = s.size();
            for (; n >= 8; p += 8, n -= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                h = (h ^ w) * 0xff51afd7ed558ccdull;
                h ^= h >> 32;
            }
            std::uint64_t w = 0;
            if (s.size() >= 8) {
                // The last eight bytes, overlapping the words already mixed.
                std::memcpy(&w, s.data() + s.size() - 8, 8);
            } else {
                for (std::size_t i = 0; i < n; ++i)
                    w |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
            }
            h = (h ^ w) * 0xc4ceb9fe1a85ec53ull;
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };
    using Chain = std::unique_ptr<HandlerChain>;

    // While a dispatch walks a chain, a change goes to a copy and the walked one is kept in
    // retired_ until the outermost dispatch ends.
    void Append(Chain& chain, EventHandler handler);
    // False when the chain became empty.
    bool RemoveLast(Chain& chain, const EventHandler& handler);
    void Retire(Chain& chain);
    template <class Key>
    void Deliver(const Chain* chain, const Key& key, const ScriptValue& param);
    bridge::LuaState* Lua();
    void FindScriptHost();

    std::unordered_map<std::int32_t, Chain> _eventMap;
    std::unordered_map<std::string, Chain, StringHash, std::equal_to<>> _strEventMap;
    ConcurrentQueue<XEvent> _tobeDispatchedEvents;
    std::thread::id mainThreadId;
    std::vector<Chain> retired_;
    int dispatchDepth_ = 0;
    bridge::LuaState* luaOverride_ = nullptr;
    // The scripting host as found in the registry, with a handle that tells when it is gone.
    base::Handle<engine::Object> scriptsObject_;
    ScriptHost* scripts_ = nullptr;
};

}  // namespace shell
