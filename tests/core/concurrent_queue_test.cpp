/*
 * Checks a first-in, first-out queue shared between threads whose Dequeue doesn't wait: on an
 * empty queue it returns nullopt at once. A consumer that must outlast its producers therefore has
 * to poll and decide for itself when to stop, as the last test does.
 */
#include "core/concurrent_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace shell {
namespace {

TEST(ConcurrentQueueTest, EmptyQueueAnswersNoneAtOnce) {
    ConcurrentQueue<int> queue;
    EXPECT_EQ(queue.Dequeue(), std::nullopt);
    queue.Enqueue(0);
    EXPECT_EQ(queue.Dequeue(), 0);  // a default-valued item is still an item
    EXPECT_EQ(queue.Dequeue(), std::nullopt);
}

TEST(ConcurrentQueueTest, FirstInFirstOut) {
    ConcurrentQueue<int> queue;
    for (int i = 1; i <= 5; ++i) queue.Enqueue(i);
    EXPECT_EQ(queue.Count(), 5u);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(queue.Dequeue(), i);
    EXPECT_EQ(queue.Count(), 0u);
}

TEST(ConcurrentQueueTest, CarriesMoveOnlyItemsAndActions) {
    ConcurrentQueue<std::unique_ptr<int>> owned;
    owned.Enqueue(std::make_unique<int>(7));
    auto item = owned.Dequeue();
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(**item, 7);

    ConcurrentQueue<std::function<void()>> actions;
    int ran = 0;
    actions.Enqueue([&] { ++ran; });
    while (auto action = actions.Dequeue()) (*action)();
    EXPECT_EQ(ran, 1);
}

// Several producers and one consumer: every item arrives exactly once and each producer's
// items keep their order.
TEST(ConcurrentQueueTest, ManyProducersLoseNothingAndKeepPerProducerOrder) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 5000;
    // Each item carries its producer and a running number, so the consumer can check the order for
    // each producer separately; items of different producers may mix.
    ConcurrentQueue<std::pair<int, int>> queue;
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, &finished, p] {
            for (int i = 0; i < kPerProducer; ++i) queue.Enqueue({p, i});
            finished.fetch_add(1);
        });
    }
    std::vector<int> next(kProducers, 0);
    int received = 0;
    bool inOrder = true;
    const auto take = [&](const std::pair<int, int>& item) {
        inOrder = inOrder && item.second == next[item.first];
        ++next[item.first];
        ++received;
    };
    // Ends once every producer is done and the queue has been drained after that.
    while (true) {
        // Must be read before Dequeue. If it were read after an empty answer, a producer could add
        // its last item and finish in between, and the loop would stop with that item still
        // queued.
        const bool allDone = finished.load() == kProducers;
        if (auto item = queue.Dequeue()) {
            take(*item);
        } else if (allDone) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    for (auto& t : producers) t.join();
    // inOrder turns false on a gap, a repeat or a swap within one producer's items; the total
    // below catches items missing at the end.
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(queue.Dequeue(), std::nullopt);
    EXPECT_EQ(received, kProducers * kPerProducer);
}

}  // namespace
}  // namespace shell
