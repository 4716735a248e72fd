/*
 * Runs WorkerPool with different worker counts and counts calls in atomics, so that a call lost or
 * made twice shows up as a wrong number. run takes a plain function with a context pointer, while
 * run_each takes a callable and hands its exception back. Both return only when the caller's own
 * calls are done, which the tests rely on when they read the counters.
 */
#include "platform/worker_pool.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using glowmere::platform::WorkerPool;

TEST(WorkerPool, FinishesEveryJobWhateverTheWorkerCount) {
    // No workers: the caller takes every run. Several callers at once share
    // the workers and each waits only for its own runs.
    for (std::size_t workers : {0u, 1u, 3u}) {
        WorkerPool pool(workers);
        EXPECT_EQ(pool.worker_count(), workers);
        std::array<std::atomic<int>, 4 * 8> hits{};
        std::vector<std::thread> callers;
        for (std::size_t c = 0; c < 4; ++c) {
            // c is copied because the loop moves on while the thread runs. Caller c owns slots c *
            // 8 to c * 8 + 7, so caller 3 has 24 to 31.
            callers.emplace_back([&, c] {
                struct Ctx {
                    std::array<std::atomic<int>, 32>* hits;
                    std::size_t base;
                } ctx{&hits, c * 8};
                for (int frame = 0; frame < 50; ++frame) {
                    pool.run(
                        8,
                        [](void* p, std::size_t k) {
                            auto& x = *static_cast<Ctx*>(p);
                            ++(*x.hits)[x.base + k];
                        },
                        &ctx);
                }
            });
        }
        for (auto& t : callers) t.join();
        for (const auto& h : hits) EXPECT_EQ(h.load(), 50) << workers << " workers";
    }
}

TEST(WorkerPool, RunEachRethrowsTheLowestFailingCallAfterAllReturned) {
    for (std::size_t workers : {0u, 3u}) {
        WorkerPool pool(workers);
        std::array<std::atomic<int>, 16> hits{};
        try {
            pool.run_each(hits.size(), [&](std::size_t k) {
                ++hits[k];
                if (k == 5 || k == 11) throw std::runtime_error("call " + std::to_string(k));
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "call 5") << workers << " workers";
        }
        for (const auto& h : hits) EXPECT_EQ(h.load(), 1) << workers << " workers";
        int sum = 0;
        pool.run_each(4, [&](std::size_t k) { hits[k] += static_cast<int>(k); });
        for (std::size_t k = 0; k < 4; ++k) sum += hits[k].load();
        // The counters were already 1 from the failed round, which gives 4, and the new calls add
        // 6, so a pool that has thrown still works.
        EXPECT_EQ(sum, 4 + 0 + 1 + 2 + 3);
    }
}
