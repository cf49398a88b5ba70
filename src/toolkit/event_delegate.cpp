/*
 * Runs a callback list, then drops its one-shot entries.
 */
#include "toolkit/event_delegate.h"

#include <algorithm>

namespace toolkit {

void EventDelegate::Execute(std::vector<EventDelegate>& list) {
    // The copy also keeps each callable alive while it runs, even if its callback clears the list.
    const std::vector<EventDelegate> snapshot = list;
    bool anyOneShot = false;
    for (const EventDelegate& d : snapshot) {
        d.Execute();
        anyOneShot = anyOneShot || d.oneShot;
    }
    if (anyOneShot) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const EventDelegate& d) { return d.oneShot; }),
                   list.end());
    }
}

}  // namespace toolkit
