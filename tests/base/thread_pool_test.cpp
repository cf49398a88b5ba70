/*
 * Exercises the thread pool's contract: results and exceptions coming back through futures,
 * ordering, draining and cancelling at shutdown, and the refusal of work afterwards. Timing is
 * controlled by a gate and by latches, which hold workers at known points while the queue is
 * filled or inspected. Tasks mostly capture locals of the test by reference, so each test waits on
 * futures, idleness or shutdown before it reads those locals or lets them go.
 */
#include "base/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>

namespace {

using base::ThreadPool;

// Holds tasks until the test opens it, so queue states are set up without any sleeping.
class Gate {
  public:
    // The predicate covers spurious wakeups and the case where the gate is already open, when the
    // call returns without blocking. Nothing sets the flag back, so one opening serves every later
    // waiter too.
    void Wait() {
        std::unique_lock l(m_);
        cv_.wait(l, [&] { return open_; });
    }
    void Open() {
        {
            std::lock_guard l(m_);
            open_ = true;
        }
        // The flag was changed under the mutex, so a waiter cannot test it, miss the change and
        // then sleep through this notification. It must wake all waiters, since two workers can be
        // held at once.
        cv_.notify_all();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

TEST(ThreadPool, SubmitReturnsResultsAndExceptions) {
    ThreadPool pool(3);
    EXPECT_EQ(pool.WorkerCount(), 3u);
    std::vector<std::future<int>> futures;
    for (int i = 0; i < 100; ++i) futures.push_back(pool.Submit([i] { return i * i; }));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(futures[i].get(), i * i);

    auto failing = pool.Submit([]() -> std::string { throw std::runtime_error("boom"); });
    EXPECT_THROW(
        {
            try {
                failing.get();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "boom");
                // Rethrown so that the surrounding EXPECT_THROW still sees the exception after its
                // message was checked.
                throw;
            }
        },
        std::runtime_error);
    // A lambda owning a unique_ptr cannot be copied, so this compiles only while the pool moves
    // its callables and never demands a copy.
    auto moveOnly = pool.Submit([p = std::make_unique<int>(5)] { return *p; });
    EXPECT_EQ(moveOnly.get(), 5);
}

TEST(ThreadPool, TasksRunOnAllWorkersConcurrently) {
    constexpr int kWorkers = 4;
    ThreadPool pool(kWorkers);
    // Every task waits until all of them have started: this only completes when each one
    // runs on its own worker at the same time.
    std::latch allStarted(kWorkers);
    std::mutex m;
    std::set<std::thread::id> ids;
    std::vector<std::future<void>> fs;
    for (int i = 0; i < kWorkers; ++i) {
        fs.push_back(pool.Submit([&] {
            {
                std::lock_guard l(m);
                ids.insert(std::this_thread::get_id());
            }
            allStarted.arrive_and_wait();
            EXPECT_TRUE(pool.IsWorkerThread());
        }));
    }
    // Waiting on every future ensures that no task still uses the latch, the mutex or the set when
    // they are read and destroyed.
    for (auto& f : fs) f.get();
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kWorkers));
    EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
    EXPECT_FALSE(pool.IsWorkerThread());
}

TEST(ThreadPool, SingleWorkerRunsInSubmissionOrder) {
    ThreadPool pool(1);
    std::vector<int> order;
    // The vector needs no lock: a single worker does all the writing, and WaitIdle comes before
    // the test reads it.
    for (int i = 0; i < 50; ++i) pool.Post([&order, i] { order.push_back(i); });
    pool.WaitIdle();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(ThreadPool, DrainRunsEverythingQueued) {
    Gate gate;
    std::atomic<int> ran{0};
    ThreadPool pool(2);
    for (int i = 0; i < 2; ++i)
        pool.Post([&] {
            gate.Wait();
            ++ran;
        });
    // The two gated tasks come first in the queue and can occupy both workers, so these pile up
    // behind them. Draining must still run all of them: 2 + 20 = 22.
    for (int i = 0; i < 20; ++i) pool.Post([&] { ++ran; });
    // The gate is opened from another thread because Shutdown blocks this one until the held tasks
    // finish. Opening it before or after Shutdown begins gives the same count.
    std::thread opener([&] { gate.Open(); });
    pool.Shutdown(ThreadPool::ShutdownMode::Drain);
    opener.join();
    EXPECT_EQ(ran.load(), 22);
    EXPECT_TRUE(pool.IsStopped());
}

TEST(ThreadPool, CancelDropsQueuedTasksAndBreaksTheirFutures) {
    Gate gate;
    std::latch started(1);
    std::atomic<int> ran{0};
    ThreadPool pool(1);
    auto running = pool.Submit([&] {
        started.count_down();
        gate.Wait();
        return 1;
    });
    // Once the latch is down, the first task has left the queue and holds the worker, so the count
    // below is exactly the five tasks added next.
    started.wait();
    std::vector<std::future<int>> queued;
    for (int i = 0; i < 5; ++i) queued.push_back(pool.Submit([&] { return ++ran; }));
    EXPECT_EQ(pool.QueuedCount(), 5u);
    // The only worker is held at the gate, so the queue empties only when Shutdown drops it;
    // the gate opens after that, while Shutdown waits for the running task.
    std::thread opener([&] {
        while (pool.QueuedCount() != 0) std::this_thread::yield();
        gate.Open();
    });
    pool.Shutdown(ThreadPool::ShutdownMode::Cancel);
    opener.join();
    EXPECT_EQ(running.get(), 1);  // the running task finished
    EXPECT_EQ(ran.load(), 0);
    // A dropped task destroys its promise without setting a value, which the standard library
    // reports to the future's holder as broken_promise.
    for (auto& f : queued) {
        try {
            f.get();
            ADD_FAILURE() << "cancelled task ran";
        } catch (const std::future_error& e) {
            EXPECT_EQ(e.code(), std::future_errc::broken_promise);
        }
    }
}

TEST(ThreadPool, AfterShutdownNothingIsAccepted) {
    ThreadPool pool(2);
    pool.Shutdown();
    pool.Shutdown();  // a second call is harmless
    // The two calls refuse differently: Post returns false, while Submit still hands back a valid
    // future that throws on get.
    EXPECT_FALSE(pool.Post([] {}));
    auto f = pool.Submit([] { return 1; });
    EXPECT_THROW(f.get(), base::ThreadPoolStoppedError);
    pool.WaitIdle();  // returns at once on a stopped pool
}

TEST(ThreadPool, PostedExceptionsReachTheHandlerAndWorkersSurvive) {
    std::atomic<int> errors{0};
    ThreadPool pool(1, [&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::logic_error&) {
            ++errors;
        }
    });
    for (int i = 0; i < 3; ++i) pool.Post([] { throw std::logic_error("bad"); });
    // With one worker, this result can arrive only if the same pool still processes tasks after
    // three of them threw.
    auto after = pool.Submit([] { return 7; });
    EXPECT_EQ(after.get(), 7);
    pool.WaitIdle();
    EXPECT_EQ(errors.load(), 3);
}

TEST(ThreadPool, ShutdownFromOwnTaskIsRefused) {
    ThreadPool pool(1);
    // Shutdown waits for running tasks, so a task calling it would wait for itself. The
    // logic_error thrown instead travels out through the task's future.
    auto f = pool.Submit([&] { pool.Shutdown(); });
    EXPECT_THROW(f.get(), std::logic_error);
}

TEST(ThreadPool, DestructorDrainsAndConcurrentSubmittersAreSafe) {
    std::atomic<int> ran{0};
    {
        ThreadPool pool(3);
        std::vector<std::thread> producers;
        for (int p = 0; p < 4; ++p) {
            producers.emplace_back([&] {
                for (int i = 0; i < 250; ++i) pool.Post([&] { ++ran; });
            });
        }
        // The producers must be joined before the block ends, or they could post to a destroyed
        // pool. The destructor then runs what is left, giving 4 * 250 = 1000.
        for (auto& t : producers) t.join();
    }
    EXPECT_EQ(ran.load(), 1000);
}

TEST(ThreadPool, ZeroWorkersMeansOne) {
    ThreadPool pool(0);
    EXPECT_EQ(pool.WorkerCount(), 1u);
    EXPECT_EQ(pool.Submit([] { return 3; }).get(), 3);
}

}  // namespace
