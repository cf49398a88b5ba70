/*
 * Exercises a queue between threads whose Dequeue blocks until an item arrives or the channel is
 * closed. A none (a null pointer, an empty function or an empty optional) is dropped on Enqueue,
 * so an empty result from Dequeue means that the channel is closed and drained, and from
 * TryDequeue or DequeueFor it can also mean that nothing was there in time. Closing keeps queued
 * items available, refuses new ones and releases waiting threads.
 */
#include "core/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace shell {
namespace {

using namespace std::chrono_literals;

// Generous bound so a broken channel fails the test instead of hanging it; never a speed check.
constexpr auto kBound = 10s;

TEST(ChannelTest, NoneValuesAreRecognisedPerType) {
    EXPECT_TRUE(IsNoneValue(static_cast<int*>(nullptr)));
    EXPECT_TRUE(IsNoneValue(std::shared_ptr<int>()));
    EXPECT_TRUE(IsNoneValue(std::unique_ptr<int>()));
    EXPECT_TRUE(IsNoneValue(std::function<void()>()));
    EXPECT_TRUE(IsNoneValue(std::optional<int>()));
    // An optional that holds 0 has a value, as do a plain 0 and an empty string; none means
    // absent, not zero or empty.
    EXPECT_FALSE(IsNoneValue(std::optional<int>(0)));
    EXPECT_FALSE(IsNoneValue(0));
    EXPECT_FALSE(IsNoneValue(std::string()));
    EXPECT_FALSE(IsNoneValue(std::make_shared<int>(1)));
}

TEST(ChannelTest, EnqueueOfNoneIsDropped) {
    Channel<std::shared_ptr<int>> channel;
    channel.Enqueue(nullptr);
    EXPECT_EQ(channel.TryDequeue(), std::nullopt);
    channel.Enqueue(std::make_shared<int>(3));
    auto item = channel.TryDequeue();
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(**item, 3);
}

TEST(ChannelTest, ValueTypesHaveNoNone) {
    Channel<int> channel;
    channel.Enqueue(0);
    EXPECT_EQ(channel.TryDequeue(), 0);
}

TEST(ChannelTest, DequeueWaitsForAnItemFromAnotherThread) {
    Channel<int> channel;
    auto waiter = std::async(std::launch::async, [&] { return channel.Dequeue(); });
    channel.Enqueue(41);
    ASSERT_EQ(waiter.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(waiter.get(), 41);
}

// A none must not wake the waiter: the first thing it receives is the real item sent after it.
TEST(ChannelTest, EnqueueOfNoneDoesNotWakeAWaitingDequeue) {
    Channel<std::shared_ptr<std::string>> channel;
    // Shows that the thread is running, not that it is already blocked in Dequeue; the checks hold
    // either way.
    std::atomic<bool> started{false};
    auto waiter = std::async(std::launch::async, [&] {
        started = true;
        return channel.Dequeue();
    });
    while (!started) std::this_thread::yield();
    channel.Enqueue(nullptr);
    channel.Enqueue(nullptr);
    channel.Enqueue(std::make_shared<std::string>("real"));
    ASSERT_EQ(waiter.wait_for(kBound), std::future_status::ready);
    auto item = waiter.get();
    ASSERT_TRUE(item.has_value());
    ASSERT_NE(*item, nullptr);
    EXPECT_EQ(**item, "real");
    EXPECT_EQ(channel.TryDequeue(), std::nullopt);
}

TEST(ChannelTest, DequeueForGivesUpWithNoneWhenNothingArrives) {
    Channel<int> channel;
    EXPECT_EQ(channel.DequeueFor(1ms), std::nullopt);
    channel.Enqueue(5);
    EXPECT_EQ(channel.DequeueFor(kBound), 5);
}

TEST(ChannelTest, CloseWakesEveryWaiterWithNone) {
    Channel<int> channel;
    std::vector<std::future<std::optional<int>>> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.push_back(std::async(std::launch::async, [&] { return channel.Dequeue(); }));
    }
    // Some threads may not have reached Dequeue yet; those find the channel closed and empty and
    // get none too.
    channel.Close();
    for (auto& w : waiters) {
        ASSERT_EQ(w.wait_for(kBound), std::future_status::ready);
        EXPECT_EQ(w.get(), std::nullopt);
    }
    EXPECT_TRUE(channel.IsClosed());
}

TEST(ChannelTest, ClosedChannelHandsOutQueuedItemsThenNoneAndDropsNewOnes) {
    Channel<int> channel;
    channel.Enqueue(1);
    channel.Enqueue(2);
    channel.Close();
    // Dropped because the channel is closed, so the items come out as 1, 2, then none.
    channel.Enqueue(3);
    EXPECT_EQ(channel.Dequeue(), 1);
    EXPECT_EQ(channel.Dequeue(), 2);
    EXPECT_EQ(channel.Dequeue(), std::nullopt);
}

// Destroying the channel while a thread waits in Dequeue releases that thread.
TEST(ChannelTest, DestructionReleasesAWaitingThread) {
    auto channel = std::make_unique<Channel<int>>();
    Channel<int>* raw = channel.get();
    std::optional<int> got = 99;
    std::thread waiter([&] { got = raw->Dequeue(); });
    bool blocked = false;
    // Waiting() at 1 shows that the thread is inside Dequeue. Destroying the channel before that
    // could leave the thread calling into an object that no longer exists.
    for (int spin = 0; spin < 10'000'000 && !blocked; ++spin) {
        blocked = raw->Waiting() == 1;
        if (!blocked) std::this_thread::yield();
    }
    // FAIL returns from the test, and destroying a thread that hasn't been joined would end the
    // program, so the waiter is released and joined first.
    if (!blocked) {
        raw->Close();
        waiter.join();
        FAIL() << "the waiter never entered Dequeue";
    }
    auto destroyer = std::async(std::launch::async, [&] { channel.reset(); });
    ASSERT_EQ(destroyer.wait_for(kBound), std::future_status::ready);
    waiter.join();
    EXPECT_EQ(got, std::nullopt);
}

TEST(ChannelTest, ProducersAndConsumersAcrossThreadsDeliverEveryItemOnce) {
    constexpr int kProducers = 3;
    constexpr int kConsumers = 3;
    constexpr int kPerProducer = 2000;
    Channel<int> channel;
    std::vector<std::atomic<int>> seen(kProducers * kPerProducer);
    std::atomic<int> received{0};
    std::vector<std::thread> consumers;
    for (int c = 0; c < kConsumers; ++c) {
        consumers.emplace_back([&] {
            // The loop tests whether an item came, not its value, so item 0 doesn't end it. It
            // ends when the channel is closed and drained, or when nothing arrives within the
            // bound.
            while (auto item = channel.DequeueFor(kBound)) {
                seen[*item].fetch_add(1);
                received.fetch_add(1);
            }
        });
    }
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            // Gives each producer its own range, so the number is also the index into seen:
            // producer 2 with i = 5 sends 4005.
            for (int i = 0; i < kPerProducer; ++i) channel.Enqueue(p * kPerProducer + i);
        });
    }
    for (auto& t : producers) t.join();
    // Wait (bounded) for the consumers to take everything, then close to release them.
    for (int spin = 0; received.load() < kProducers * kPerProducer && spin < 10'000'000; ++spin) {
        std::this_thread::yield();
    }
    channel.Close();
    for (auto& t : consumers) t.join();
    EXPECT_EQ(received.load(), kProducers * kPerProducer);
    // The total alone could hide one item lost and another delivered twice; the counts per item
    // can't.
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i].load(), 1) << "item " << i;
}

}  // namespace
}  // namespace shell
