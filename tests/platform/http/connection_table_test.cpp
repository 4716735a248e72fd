#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/http/connection_table.hpp"

namespace glowmere::platform::http {
namespace {

using namespace std::chrono_literals;
using Outcome = ConnectionTable::Admission::Outcome;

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

// Where a connection is in its request when the newcomer comes.
struct Held {
    enum Kind { FirstHead, NextHead, Body, Busy } kind;
    int since_ms;          // waiting since / body began, after t0
    int last_byte_ms = 0;  // Body: its last byte, after t0
    long bytes = 0;        // Body: bytes so far
};

std::shared_ptr<FakeConnection> make(const Held& h) {
    auto c = std::make_shared<FakeConnection>();
    const auto since = t0 + std::chrono::milliseconds(h.since_ms);
    switch (h.kind) {
        case Held::FirstHead:
        case Held::NextHead: c->waiting_since(since, h.kind == Held::FirstHead); break;
        case Held::Body:
            c->body_arriving(since);
            c->body_progress(t0 + std::chrono::milliseconds(h.last_byte_ms), static_cast<std::uint64_t>(h.bytes));
            break;
        case Held::Busy: c->busy(); break;
    }
    return c;
}

// Three connections as `held` fill a table of three at t0; a newcomer comes at t0 + 10 s.
struct Full {
    std::vector<std::shared_ptr<FakeConnection>> held;
    ConnectionTable::Admission admission;
    std::size_t open = 0;
};
Full newcomer_at_full_table(const PlaceRules& rules, const Held (&held)[3]) {
    ConnectionTable table(3, rules);
    Full full;
    for (const auto& h : held) {
        full.held.push_back(make(h));
        EXPECT_EQ(table.admit(full.held.back(), t0).outcome, Outcome::Admitted);
    }
    full.admission = table.admit(waiting(t0 + 10s, true), t0 + 10s);
    full.open = table.size();
    return full;
}

TEST(ConnectionTable, WhenFullTheConnectionLongestBetweenRequestsGivesWayAtOnce) {
    // Three connections in a table of three; a fourth arrives at t0 + 10 s.
    // Between requests: waiting for a first or a later head, or a body with
    // no byte for 1 s, or arriving for 1 s at under 8 KiB a second. Those
    // awaiting their first head and stalled bodies go before kept-open ones.
    const PlaceRules rules{};  // no minimum wait
    struct Case {
        const char* what;
        Held held[3];
        int expected;  // index that gives way, -1: the newcomer is refused
    } cases[] = {
        {"the longest waiter for a first head",
         {{Held::FirstHead, 9000}, {Held::FirstHead, 8000}, {Held::FirstHead, 9500}},
         1},
        {"no head yet before kept open, whatever their waits",
         {{Held::FirstHead, 9999}, {Held::NextHead, 9990}, {Held::Busy, 0}},
         0},
        {"the kept-open one idle longest when no head is awaited",
         {{Held::NextHead, 9000}, {Held::NextHead, 7000}, {Held::Busy, 0}},
         1},
        {"a kept-open connection idle a moment is between requests",
         {{Held::Busy, 0}, {Held::NextHead, 9999}, {Held::Busy, 0}},
         1},
        {"a body arriving is a request in progress",
         {{Held::Body, 0, 9990, 900'000}, {Held::Busy, 0}, {Held::Body, 9500, 9999, 10}},
         -1},
        {"a body with no byte for a second has stalled, since its last byte",
         {{Held::Body, 0, 9000, 900'000}, {Held::FirstHead, 8500}, {Held::Busy, 0}},
         1},
        {"the stalled body when it waited longer",
         {{Held::Body, 0, 8000, 900'000}, {Held::FirstHead, 8500}, {Held::Busy, 0}},
         0},
        {"a stalled body before kept open",
         {{Held::Body, 0, 9000, 900'000}, {Held::NextHead, 1000}, {Held::Busy, 0}},
         0},
        {"a body that trickles, since it began",
         {{Held::Body, 7000, 9990, 20'000}, {Held::FirstHead, 7500}, {Held::Busy, 0}},
         0},
        {"at the rate a body is no trickle",
         {{Held::Body, 7000, 9990, 3 * 8192}, {Held::Busy, 0}, {Held::Busy, 0}},
         -1},
        {"busy connections never", {{Held::Busy, 0}, {Held::Busy, 0}, {Held::Busy, 0}}, -1},
    };
    for (const auto& c : cases) {
        const auto full = newcomer_at_full_table(rules, c.held);
        if (c.expected >= 0) {
            EXPECT_EQ(full.admission.outcome, Outcome::Wait) << c.what;
            EXPECT_EQ(full.admission.giving_way, full.held[static_cast<std::size_t>(c.expected)]) << c.what;
            EXPECT_FALSE(full.admission.retire) << c.what;
        } else {
            EXPECT_EQ(full.admission.outcome, Outcome::Refused) << c.what;
            EXPECT_FALSE(full.admission.giving_way) << c.what;
        }
        EXPECT_EQ(full.open, 3u) << c.what;  // the one giving way is counted until forgotten
    }
}

TEST(ConnectionTable, GracesWhenSetAreTheLeastWaitOfEachKind) {
    // First heads 2 s, later heads 5 s; a stalled body has none beyond its stall.
    PlaceRules rules;
    rules.stall_grace = 2s;
    rules.idle_grace = 5s;
    struct Case {
        const char* what;
        Held held[3];
        int expected;
    } cases[] = {
        {"kept-open idle only past its grace",
         {{Held::NextHead, 6000}, {Held::FirstHead, 9000}, {Held::NextHead, 4000}},
         2},
        {"none past its grace", {{Held::NextHead, 6000}, {Held::FirstHead, 9000}, {Held::Busy, 0}}, -1},
        {"exactly the grace is enough", {{Held::FirstHead, 8000}, {Held::NextHead, 6000}, {Held::Busy, 0}}, 0},
        {"a stalled body", {{Held::Body, 0, 8900, 10'000'000}, {Held::FirstHead, 9000}, {Held::Busy, 0}}, 0},
    };
    for (const auto& c : cases) {
        const auto full = newcomer_at_full_table(rules, c.held);
        if (c.expected >= 0)
            EXPECT_EQ(full.admission.giving_way, full.held[static_cast<std::size_t>(c.expected)]) << c.what;
        else EXPECT_EQ(full.admission.outcome, Outcome::Refused) << c.what;
    }
}

TEST(ConnectionTable, WhenNoneIsBetweenRequestsTheConnectionServedMostOfThoseThatHadTheirShareRetires) {
    // Three busy connections in a table of three; a share is 1000 requests,
    // or 10 at 10 a second since the accept. A fourth arrives at t0 + 10 s.
    PlaceRules rules;
    rules.retire = RetireRule{1000, 10, 10.0};
    struct Case {
        const char* what;
        int age_ms;  // of all three at the newcomer's arrival
        std::uint64_t requests[3];
        int expected;  // index that retires, -1: the new one is refused
    } cases[] = {
        {"the most served", 10000, {150, 900, 300}, 1},
        {"exactly the rate", 10000, {100, 20, 99}, 0},
        {"the oldest of equals", 10000, {5, 400, 400}, 1},
        {"none at the rate", 10000, {99, 0, 42}, -1},
        {"quick but below the minimum", 500, {9, 0, 1}, -1},
        {"slow but past the whole share", 1000000, {999, 1000, 0}, 1},
    };
    for (const auto& c : cases) {
        ConnectionTable table(3, rules);
        const auto admitted = t0 + 10s - std::chrono::milliseconds(c.age_ms);
        std::vector<std::shared_ptr<FakeConnection>> held;
        for (std::size_t i = 0; i < 3; ++i) {
            held.push_back(std::make_shared<FakeConnection>());
            held.back()->busy();
            for (std::uint64_t r = 0; r < c.requests[i]; ++r) held.back()->count_request();
            ASSERT_EQ(table.admit(held.back(), admitted).outcome, Outcome::Admitted) << c.what;
        }
        const auto admission = table.admit(waiting(t0 + 10s, true), t0 + 10s);
        if (c.expected >= 0) {
            EXPECT_EQ(admission.outcome, Outcome::Wait) << c.what;
            EXPECT_EQ(admission.giving_way, held[static_cast<std::size_t>(c.expected)]) << c.what;
            EXPECT_TRUE(admission.retire) << c.what;
        } else {
            EXPECT_EQ(admission.outcome, Outcome::Refused) << c.what;
        }
        EXPECT_EQ(table.size(), 3u) << c.what;
    }
}

TEST(ConnectionTable, OneGivingWayHoldsItsPlaceUntilItsSocketIsClosed) {
    PlaceRules rules;
    rules.retire = RetireRule{1000, 1, 0.0};  // any connection let in once had its share
    ConnectionTable table(2, rules);
    auto served = std::make_shared<FakeConnection>();
    served->count_request();
    served->busy();
    auto idle = waiting(t0, false);
    ASSERT_EQ(table.admit(served, t0).outcome, Outcome::Admitted);
    ASSERT_EQ(table.admit(idle, t0).outcome, Outcome::Admitted);

    // The idle one is closed for the first newcomer; until its socket is
    // closed, newcomers wait and nobody else is chosen.
    auto first = waiting(t0 + 1s, true);
    auto admission = table.admit(first, t0 + 1s);
    EXPECT_EQ(admission.outcome, Outcome::Wait);
    EXPECT_EQ(admission.giving_way, idle);
    admission = table.admit(first, t0 + 1s);
    EXPECT_EQ(admission.outcome, Outcome::Wait);
    EXPECT_FALSE(admission.giving_way);
    EXPECT_EQ(table.size(), 2u);
    table.forget(idle.get());
    EXPECT_EQ(table.admit(first, t0 + 1s).outcome, Outcome::Admitted);

    // Nobody between requests: the one that had its share retires, and it too
    // stays counted (and closed by take_all) until forgotten.
    first->busy();
    auto second = waiting(t0 + 2s, true);
    admission = table.admit(second, t0 + 2s);
    EXPECT_EQ(admission.outcome, Outcome::Wait);
    EXPECT_EQ(admission.giving_way, served);
    EXPECT_TRUE(admission.retire);
    admission = table.admit(second, t0 + 2s);
    EXPECT_EQ(admission.outcome, Outcome::Wait);
    EXPECT_FALSE(admission.giving_way);
    EXPECT_EQ(table.size(), 2u);
    // A connection between requests still gives way beside a retiring one.
    first->waiting_since(t0 + 2s, false);
    admission = table.admit(second, t0 + 2s);
    EXPECT_EQ(admission.giving_way, first);
    EXPECT_FALSE(admission.retire);
    EXPECT_EQ(table.take_all().size(), 2u);
    EXPECT_EQ(table.size(), 0u);
}

TEST(ConnectionTable, ForgottenAndEndedConnectionsMakeRoom) {
    ConnectionTable table(2, PlaceRules{});
    auto a = waiting(t0, true);
    a->busy();
    auto b = std::make_shared<FakeConnection>();  // busy
    b->busy();
    ASSERT_EQ(table.admit(a, t0).outcome, Outcome::Admitted);
    ASSERT_EQ(table.admit(b, t0).outcome, Outcome::Admitted);
    auto c = waiting(t0, true);
    EXPECT_EQ(table.admit(c, t0 + 1s).outcome, Outcome::Refused);
    table.forget(a.get());
    EXPECT_EQ(table.admit(c, t0 + 1s).outcome, Outcome::Admitted);
    b.reset();  // its last owner let go: the slot is free
    EXPECT_EQ(table.admit(waiting(t0, true), t0 + 1s).outcome, Outcome::Admitted);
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
