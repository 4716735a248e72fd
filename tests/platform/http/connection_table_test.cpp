#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/http/connection_table.hpp"

namespace glowmere::platform::http {
namespace {

using namespace std::chrono_literals;

struct FakeConnection final : TrackedConnection {
    void close() override { ++closed; }
    int closed = 0;
};

std::shared_ptr<FakeConnection> waiting(SteadyClock::time_point since, bool first) {
    auto c = std::make_shared<FakeConnection>();
    c->waiting_since(since, first);
    return c;
}

const SteadyClock::time_point t0 = SteadyClock::time_point() + 1h;

TEST(ConnectionTable, WhenFullTheRightConnectionGivesWayOrTheNewOneIsRefused) {
    // Three connections in a table of three, graces 2 s (first head) and 5 s
    // (kept alive); a fourth arrives at t0 + 10 s.
    struct Case {
        const char* what;
        // per connection: seconds after t0 it began waiting, first head?, busy?
        struct Held {
            int since_s;
            bool first;
            bool busy;
        } held[3];
        int expected;  // index that gives way, -1: the new one is refused
    } cases[] = {
        {"the longest waiter for a first head", {{1, true, false}, {0, true, false}, {5, true, false}}, 1},
        {"a first head before an older kept-alive idle", {{0, false, false}, {7, true, false}, {3, false, false}}, 1},
        {"kept-alive idle when no first head waits long", {{2, false, false}, {9, true, false}, {1, false, false}}, 2},
        {"kept-alive idle only past its own grace", {{6, false, false}, {9, true, false}, {4, false, false}}, 2},
        {"kept-alive idle not before", {{6, false, false}, {9, true, false}, {7, false, false}}, -1},
        {"busy connections never", {{0, true, true}, {0, false, true}, {9, true, false}}, -1},
        {"none past the grace", {{9, true, false}, {9, false, false}, {10, true, false}}, -1},
        {"exactly the grace is enough", {{9, true, false}, {5, false, false}, {8, true, false}}, 2},
    };
    for (const auto& c : cases) {
        ConnectionTable table(3, 2s, 5s);
        std::vector<std::shared_ptr<FakeConnection>> held;
        for (const auto& h : c.held) {
            held.push_back(waiting(t0 + std::chrono::seconds(h.since_s), h.first));
            if (h.busy) held.back()->busy();
            ASSERT_TRUE(table.admit(held.back(), t0 + std::chrono::seconds(h.since_s)).admitted) << c.what;
        }
        auto fresh = waiting(t0 + 10s, true);
        const auto admission = table.admit(fresh, t0 + 10s);
        EXPECT_EQ(admission.admitted, c.expected >= 0) << c.what;
        if (c.expected >= 0) EXPECT_EQ(admission.evicted, held[static_cast<std::size_t>(c.expected)]) << c.what;
        else EXPECT_FALSE(admission.evicted) << c.what;
        EXPECT_EQ(table.size(), 3u) << c.what;
    }
}

TEST(ConnectionTable, WhenNoneWaitsTheConnectionServedMostOfThoseThatHadTheirShareRetires) {
    // Three connections in a table of three; a share is 1000 requests, or 10
    // at 10 a second since the accept. A fourth arrives at t0 + 10 s, when
    // none waits past its grace (each idle for 1 s, or busy).
    const RetireRule rule{1000, 10, 10.0};
    struct Case {
        const char* what;
        int age_ms;  // of all three at the newcomer's arrival
        std::uint64_t requests[3];
        bool busy[3];
        int expected;  // index that retires, -1: the new one is refused
    } cases[] = {
        {"the most served, busy or not", 10000, {150, 900, 300}, {true, true, false}, 1},
        {"exactly the rate", 10000, {100, 20, 99}, {false, true, true}, 0},
        {"the oldest of equals", 10000, {5, 400, 400}, {true, true, true}, 1},
        {"none at the rate", 10000, {99, 0, 42}, {true, true, false}, -1},
        {"quick but below the minimum", 500, {9, 0, 1}, {true, false, true}, -1},
        {"slow but past the whole share", 1000000, {999, 1000, 0}, {false, false, true}, 1},
    };
    for (const auto& c : cases) {
        ConnectionTable table(3, 2s, 5s, rule);
        const auto admitted = t0 + 10s - std::chrono::milliseconds(c.age_ms);
        std::vector<std::shared_ptr<FakeConnection>> held;
        for (std::size_t i = 0; i < 3; ++i) {
            held.push_back(waiting(t0 + 9s, false));
            for (std::uint64_t r = 0; r < c.requests[i]; ++r) held.back()->count_request();
            if (c.busy[i]) held.back()->busy();
            ASSERT_TRUE(table.admit(held.back(), admitted).admitted) << c.what;
        }
        auto fresh = waiting(t0 + 10s, true);
        const auto admission = table.admit(fresh, t0 + 10s);
        EXPECT_EQ(admission.admitted, c.expected >= 0) << c.what;
        EXPECT_FALSE(admission.evicted) << c.what;
        if (c.expected >= 0) EXPECT_EQ(admission.retired, held[static_cast<std::size_t>(c.expected)]) << c.what;
        else EXPECT_FALSE(admission.retired) << c.what;
        EXPECT_EQ(table.size(), 3u) << c.what;
    }
    // A connection that waits past its grace still goes first, closed at once.
    ConnectionTable table(2, 2s, 5s, rule);
    auto served = waiting(t0, false);
    for (int r = 0; r < 2000; ++r) served->count_request();
    served->busy();
    auto stalled = waiting(t0, true);
    ASSERT_TRUE(table.admit(served, t0).admitted);
    ASSERT_TRUE(table.admit(stalled, t0).admitted);
    const auto admission = table.admit(waiting(t0 + 3s, true), t0 + 3s);
    EXPECT_EQ(admission.evicted, stalled);
    EXPECT_FALSE(admission.retired);
}

TEST(ConnectionTable, ForgottenAndEndedConnectionsMakeRoom) {
    ConnectionTable table(2, 2s, 5s);
    auto a = waiting(t0, true);
    auto b = std::make_shared<FakeConnection>();  // busy
    b->busy();
    ASSERT_TRUE(table.admit(a, t0).admitted);
    ASSERT_TRUE(table.admit(b, t0).admitted);
    auto c = waiting(t0, true);
    EXPECT_FALSE(table.admit(c, t0 + 1s).admitted);
    table.forget(a.get());
    EXPECT_TRUE(table.admit(c, t0 + 1s).admitted);
    b.reset();  // its last owner let go: the slot is free
    EXPECT_TRUE(table.admit(waiting(t0, true), t0 + 1s).admitted);
    EXPECT_EQ(table.take_all().size(), 1u);  // c; the last one had no owner left
    EXPECT_EQ(table.size(), 0u);
}

TEST(BurstNotice, TheFirstOfEachBurstIsReported) {
    BurstNotice notice(10s);
    const int at_seconds[] = {0, 1, 5, 14, 24, 35, 36};
    const bool reported[] = {true, false, false, false, true, true, false};
    for (std::size_t i = 0; i < std::size(at_seconds); ++i)
        EXPECT_EQ(notice.occurred(t0 + std::chrono::seconds(at_seconds[i])), reported[i]) << at_seconds[i];
}

}  // namespace
}  // namespace glowmere::platform::http
