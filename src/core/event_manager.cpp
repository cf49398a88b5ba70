/*
 * Keeps one chain of handlers per integer or text key and carries an event to its chain, then to
 * the script dispatcher. A dispatch on the main thread runs at once; one from another thread waits
 * in the queue until Update sends it through DispatchEvent again. Registration changes pass
 * through Append and RemoveLast, which call Retire before they edit, so a chain that is being
 * walked is not altered.
 */
#include "core/event_manager.h"

#include <algorithm>

#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "core/manager_name.h"
#include "core/script_host.h"

namespace shell {

namespace {
constexpr const char* kScriptDispatcher = "EVTM.dispatch";
}

EventManager::EventManager() : mainThreadId(std::this_thread::get_id()) {}
EventManager::~EventManager() = default;

void EventManager::Awake() {
    // The thread that runs Awake replaces the one noted by the constructor as the main thread.
    mainThreadId = std::this_thread::get_id();
    FindScriptHost();
}

void EventManager::FindScriptHost() {
    if (scriptsObject_) return;
    scripts_ = AppFacade::Instance().scriptHost();
    // With no host yet, the cast of null gives null, so the next call looks again.
    scriptsObject_ = dynamic_cast<engine::Object*>(scripts_);
}

// Outside a dispatch chains are edited in place. Inside one the old vector moves into retired_ by
// pointer, so its address, and with it the reference Deliver walks, stays valid.
void EventManager::Retire(Chain& chain) {
    if (dispatchDepth_ == 0 || !chain) return;
    auto copy = std::make_unique<HandlerChain>(*chain);
    retired_.push_back(std::move(chain));
    chain = std::move(copy);
}

void EventManager::Append(Chain& chain, EventHandler handler) {
    if (!chain) chain = std::make_unique<HandlerChain>();
    Retire(chain);
    chain->push_back(std::move(handler));
}

bool EventManager::RemoveLast(Chain& chain, const EventHandler& handler) {
    if (!chain) return false;
    auto it = std::find(chain->rbegin(), chain->rend(), handler);
    if (it != chain->rend()) {
        // Retire may swap in a copy and leave the iterator pointing into the old vector, so the
        // position is kept as a number. For [A, B, A] and handler A the offset is 0, and the
        // element erased is index 2.
        const auto offset = std::distance(chain->rbegin(), it);
        Retire(chain);
        chain->erase(std::next(chain->rbegin() + offset).base());
    }
    return !chain->empty();
}

void EventManager::RegisterEvent(std::int32_t id, EventHandler handler) {
    Append(_eventMap[id], std::move(handler));
}

void EventManager::RegisterEvent(std::string_view name, EventHandler handler) {
    auto it = _strEventMap.find(name);
    if (it == _strEventMap.end()) it = _strEventMap.emplace(std::string(name), nullptr).first;
    Append(it->second, std::move(handler));
}

void EventManager::UnregisterEvent(std::int32_t id, const EventHandler& handler) {
    auto it = _eventMap.find(id);
    if (it != _eventMap.end() && !RemoveLast(it->second, handler)) _eventMap.erase(it);
}

void EventManager::UnregisterEvent(std::string_view name, const EventHandler& handler) {
    auto it = _strEventMap.find(name);
    if (it != _strEventMap.end() && !RemoveLast(it->second, handler)) _strEventMap.erase(it);
}

void EventManager::Clear() {
    if (dispatchDepth_ > 0)
        for (auto& [id, chain] : _eventMap)
            if (chain) retired_.push_back(std::move(chain));
    _eventMap.clear();
}

std::size_t EventManager::HandlerCount(std::int32_t id) const {
    auto it = _eventMap.find(id);
    return it == _eventMap.end() || !it->second ? 0 : it->second->size();
}

std::size_t EventManager::HandlerCount(std::string_view name) const {
    auto it = _strEventMap.find(name);
    return it == _strEventMap.end() || !it->second ? 0 : it->second->size();
}

bridge::LuaState* EventManager::Lua() {
    // A disposed override yields nullptr and does not fall back to the host's VM.
    if (luaOverride_ != nullptr) return luaOverride_->IsDisposed() ? nullptr : luaOverride_;
    if (!scriptsObject_) return nullptr;
    bridge::LuaState* lua = scripts_->lua();
    return lua != nullptr && !lua->IsDisposed() ? lua : nullptr;
}

template <class Key>
void EventManager::Deliver(const Chain* slot, const Key& key, const ScriptValue& param) {
    if (slot != nullptr && *slot) {
        // The chain stays as it is for the walk: handlers that change registrations change a copy.
        const HandlerChain& chain = **slot;
        // The guard lowers the depth even when a handler throws; such an exception also skips the
        // script dispatcher below.
        struct Depth {
            EventManager& m;
            explicit Depth(EventManager& em) : m(em) { ++m.dispatchDepth_; }
            ~Depth() {
                if (--m.dispatchDepth_ == 0) m.retired_.clear();
            }
        } depth(*this);
        for (const EventHandler& handler : chain) handler(param);
    }
    if (bridge::LuaState* lua = Lua()) lua->CallIfExists(kScriptDispatcher, key, param);
}

void EventManager::DispatchEvent(std::int32_t id, ScriptValue param) {
    if (!IsMainThread()) {
        _tobeDispatchedEvents.Enqueue(XEvent{EventTypeEnum::INT, id, {}, std::move(param)});
        return;
    }
    auto it = _eventMap.find(id);
    Deliver(it == _eventMap.end() ? nullptr : &it->second, id, param);
}

void EventManager::DispatchEvent(std::string_view name, ScriptValue param) {
    if (!IsMainThread()) {
        _tobeDispatchedEvents.Enqueue(
            XEvent{EventTypeEnum::STRING, 0, std::string(name), std::move(param)});
        return;
    }
    auto it = _strEventMap.find(name);
    Deliver(it == _strEventMap.end() ? nullptr : &it->second, name, param);
}

void EventManager::Update() {
    // The Lua manager may be registered after this one; look once per frame, not per event.
    FindScriptHost();
    // Runs until the queue is empty. If a handler throws, the events behind it stay queued for a
    // later frame.
    while (auto event = _tobeDispatchedEvents.Dequeue()) {
        if (event->EventType == EventTypeEnum::INT)
            DispatchEvent(event->id, std::move(event->param));
        else
            DispatchEvent(std::string_view(event->strId), std::move(event->param));
    }
}

}  // namespace shell
