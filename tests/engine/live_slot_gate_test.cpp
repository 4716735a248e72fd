/*
 * Checks the gate that limits how many live slots can exist. A producer reserves a ticket, which
 * counts as a start on its way until it is released or dropped; the slot store releases the ticket
 * once the start is stored and publishes how many slots it holds. The limit applies to the sum of
 * both numbers, so the tests watch them together.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/live_slot_gate.hpp"
#include "engine/live_slots.hpp"
#include "test_effect.hpp"

using namespace glowmere;
using namespace glowmere::engine;

namespace {

// The ticket travels inside the start command, so it lives as long as the command or until the
// store releases it.
StartEffect start(std::string id, std::optional<FixtureIds> targets, SlotTicket ticket) {
    return StartEffect{
        std::move(id),    "regenbogen", std::move(targets), std::make_unique<engine_test::TestEffect>(), {},
        std::move(ticket)};
}

}  // namespace

TEST(LiveSlotGate, TheCapCountsSlotsHeldAndStartsOnTheirWay) {
    EXPECT_EQ(kMaxLiveSlots, 64u);
    auto gate = std::make_shared<LiveSlotGate>(3);
    std::vector<SlotTicket> tickets;
    for (int i = 0; i < 3; ++i) {
        auto ticket = gate->reserve(false);
        ASSERT_TRUE(ticket) << i;
        tickets.push_back(std::move(*ticket));
    }
    EXPECT_EQ(gate->on_their_way(), 3u);
    // Three tickets fill the limit of 3. A refusal is an empty result and leaves the count
    // unchanged.
    EXPECT_FALSE(gate->reserve(false));
    // A start that replaces every slot is never refused.
    auto all = gate->reserve(true);
    ASSERT_TRUE(all);
    EXPECT_EQ(gate->on_their_way(), 4u);
    all->release();
    all->release();  // once only
    EXPECT_EQ(gate->on_their_way(), 3u);

    // Slots held count as well; a dropped ticket (a failed send) frees its place.
    tickets.pop_back();
    // Two tickets are left. With 2 slots held the sum is 4 and the next start is refused; with 0
    // held it is 2 and one more fits.
    gate->publish_slots(2);
    EXPECT_FALSE(gate->reserve(false));
    gate->publish_slots(0);
    EXPECT_TRUE(gate->reserve(false));
}

TEST(LiveSlotGate, ConcurrentProducersNeverGoPastTheCap) {
    auto gate = std::make_shared<LiveSlotGate>(50);
    std::atomic<int> granted{0};
    std::vector<std::thread> threads;
    // Each thread fills its own list, created before the threads start, so the lists need no lock.
    // Keeping the tickets matters: a dropped one would free its place and more than 50 could be
    // granted.
    std::vector<std::vector<SlotTicket>> kept(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i)
                if (auto ticket = gate->reserve(false)) {
                    kept[t].push_back(std::move(*ticket));
                    ++granted;
                }
        });
    for (auto& th : threads) th.join();
    // 4 x 40 = 160 attempts compete for 50 places. A check and a count done in separate steps
    // could let two threads take the last one.
    EXPECT_EQ(granted.load(), 50);
    EXPECT_EQ(gate->on_their_way(), 50u);
    kept.clear();
    EXPECT_EQ(gate->on_their_way(), 0u);
}

TEST(LiveSlotGate, LiveSlotsPublishWhatTheyHoldAndReleaseTheTicketOfAStoredStart) {
    auto gate = std::make_shared<LiveSlotGate>(2);
    LiveSlots slots;
    // The gate has to be connected before the first start, or the held count checked below would
    // not be published.
    slots.report_to(gate);
    platform::TimePoint now{};

    slots.start(start("A", FixtureIds{"F1"}, std::move(*gate->reserve(false))), now);
    EXPECT_EQ(gate->held(), 1u);
    // The start has moved from one number to the other, so it is not counted twice against the
    // limit of 2.
    EXPECT_EQ(gate->on_their_way(), 0u);
    slots.start(start("B", FixtureIds{"F2"}, std::move(*gate->reserve(false))), now);
    EXPECT_EQ(gate->held(), 2u);
    EXPECT_FALSE(gate->reserve(false));

    slots.stop(std::string("A"));
    EXPECT_EQ(gate->held(), 1u);
    // Replacing a slot of the same fixture keeps the count.
    slots.start(start("C", FixtureIds{"F2"}, std::move(*gate->reserve(false))), now);
    EXPECT_EQ(gate->held(), 1u);
    // A start without targets replaces the slots present, so "D" takes the place of "C" and the
    // count stays at 1. It reserves with true, as such a start must not be refused.
    slots.start(start("D", std::nullopt, std::move(*gate->reserve(true))), now);
    EXPECT_EQ(gate->held(), 1u);
    slots.stop(std::nullopt);
    EXPECT_EQ(gate->held(), 0u);
    // An empty ticket has nothing to release, so the number on its way must still be 0 at the end.
    slots.start(start("E", FixtureIds{"F1"}, {}), now);  // a start that bypassed the gate
    slots.clear();
    EXPECT_EQ(gate->held(), 0u);
    EXPECT_EQ(gate->on_their_way(), 0u);
}
