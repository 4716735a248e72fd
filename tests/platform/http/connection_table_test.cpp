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
