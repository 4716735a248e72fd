/*
 * Checks that jobs posted to a FileWorker run one at a time, in the order posted, on a thread of
 * its own, and that stop() returns only after the jobs posted before it have run.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_worker.hpp"

namespace gp = glowmere::platform;

TEST(FileWorker, RunsJobsInOrderOnItsOwnNamedThread) {
    gp::FileWorker worker;
    std::mutex mutex;
    std::vector<int> order;
    std::thread::id ran_on;
    std::promise<std::string> name;
    for (int i = 0; i < 50; ++i) {
        // The index is copied, since the loop has usually moved on when the job runs; the rest is
        // shared by reference.
        worker.post([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            ran_on = std::this_thread::get_id();
        });
    }
    worker.post([&] {
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name.set_value(buffer);
    });
    // Waiting for the name also waits for the 50 jobs posted before it, so `order` is complete
    // when it is read below.
    EXPECT_EQ(name.get_future().get(), "file-io");
    std::lock_guard lock(mutex);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(FileWorker, StopFinishesWhatWasPostedBeforeIt) {
    int done = 0;
    {
        gp::FileWorker worker;
        for (int i = 0; i < 10; ++i)
            worker.post([&] {
                // The pause makes it likely that jobs are still queued when stop() is called.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++done;
            });
        worker.stop();
        // `done` is a plain int: the jobs share one thread, and it is read here only after stop()
        // has returned.
        EXPECT_EQ(done, 10);
        worker.stop();  // twice is fine, and so is the destructor after it
    }
    EXPECT_EQ(done, 10);
}
