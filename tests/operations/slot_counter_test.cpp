// Slot ids: one counter for every origin, each number handed out once, also
// when taken from many threads at a time.

#include "operations/slot_counter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace operations = glowmere::operations;

TEST(SlotCounter, OneCounterForEveryPrefixNeverTwice) {
    // The starting value is not assumed; the checks count from this number. If it is 7, the two
    // ids must end in 8 and 9 and the next plain number is 10.
    const auto before = operations::take_slot_number();
    EXPECT_EQ(operations::next_slot_id("slot-"), "slot-" + std::to_string(before + 1));
    EXPECT_EQ(operations::next_slot_id("mcp-lua-"), "mcp-lua-" + std::to_string(before + 2));
    EXPECT_EQ(operations::take_slot_number(), before + 3);

    constexpr int kThreads = 4;
    constexpr int kEach = 1000;
    // Each thread appends only to its own inner vector and the outer one keeps its size, so no
    // lock is needed.
    std::vector<std::vector<std::uint64_t>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&taken, t] {
            for (int i = 0; i < kEach; ++i) taken[t].push_back(operations::take_slot_number());
        });
    for (auto& thread : threads) thread.join();
    std::set<std::uint64_t> all;
    for (const auto& numbers : taken) all.insert(numbers.begin(), numbers.end());
    // A set drops duplicates, so a number handed out twice leaves fewer than 4000.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_GT(*all.begin(), before + 3);
}
