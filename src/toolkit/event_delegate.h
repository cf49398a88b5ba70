#pragma once
// A toolkit event callback: what a button's click list holds. Callbacks that the scripts hand
// over call their Lua function with no arguments.

#include <functional>
#include <utility>
#include <vector>

namespace toolkit {

class EventDelegate {
  public:
    using Callback = std::function<void()>;

    EventDelegate() = default;
    explicit EventDelegate(Callback callback, bool oneShot = false)
        : oneShot(oneShot), callback_(std::move(callback)) {}

    bool IsValid() const { return static_cast<bool>(callback_); }
    void Execute() const {
        if (callback_) callback_();
    }

    // Runs every valid delegate of a copy of the list (so a callback may change the list);
    // one-shot delegates are removed from the list after they ran.
    static void Execute(std::vector<EventDelegate>& list);

    // Removed from its list after its first run.
    bool oneShot = false;

  private:
    Callback callback_;
};

}  // namespace toolkit
