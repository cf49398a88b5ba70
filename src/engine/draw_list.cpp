/*
 * Fills a frame's draw list by sorting pointers to the entries, so entries_ keeps its insertion
 * order and no std::function is copied.
 */
#include "engine/draw_list.h"

#include <algorithm>

namespace engine {

void DrawSources::Collect(DrawList& out, const DrawTarget& target) const {
    std::vector<const Entry*> order;
    order.reserve(entries_.size());
    for (const Entry& e : entries_) order.push_back(&e);
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry* a, const Entry* b) { return a->order < b->order; });
    for (const Entry* e : order) e->source(out, target);
}

}  // namespace engine
