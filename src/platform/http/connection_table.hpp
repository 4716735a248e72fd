#pragma once

// The open connections of one HTTP server and the cap on their number. Only a
// request in progress holds a place: when the server is full, a newcomer
// takes the place of the connection that has waited longest between requests,
// which is closed at once: first of those with no complete head since their
// accept or with a stalled body, else of those kept open for their next head. When none is between requests, one that
// has had its share (RetireRule) retires: it ends after the answer it is busy with. Either way the one giving way stays
// in the table, and counted, until its socket is closed; the newcomer waits for that place. When none qualifies, the
// newcomer is refused. Not thread-safe: the server calls it under its own lock.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/http/limits.hpp"

namespace glowmere::platform::http {

using SteadyClock = std::chrono::steady_clock;

// When a connection counts as between requests, and which one gives way.
struct PlaceRules {
    // The least a connection must have waited for its first head, or for a
    // later one, before it gives way (none by default).
    SteadyClock::duration stall_grace{};
    SteadyClock::duration idle_grace{};
    // A body with no byte for this long, or arriving this long at less than
    // `slow_body_rate` bytes a second on average, is between requests.
    SteadyClock::duration body_stall = kBodyStall;
    double slow_body_rate = kSlowBodyRate;
    RetireRule retire;  // default: nobody retires
};

// What the table knows of a connection: where it is in its request (set on
// the connection's strand, read under the table's caller's lock), and how to
// close it from another thread.
class TrackedConnection {
public:
    virtual ~TrackedConnection() = default;
    virtual void close() = 0;
    // Gives its place up: ends after the answer it is busy with, or at once
    // when it waits for a request.
    virtual void retire() { close(); }

    // One more request let in past the head check.
    void count_request() { requests_.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t requests() const { return requests_.load(std::memory_order_relaxed); }

    // Waiting for a head since `when`: its first (`first`), or a later one on a kept-open connection.
    void waiting_since(SteadyClock::time_point when, bool first) {
        waiting_since_.store(when.time_since_epoch().count());
        first_.store(first);
        phase_.store(Phase::Waiting);
    }
    // Its head arrived whole; the body, if any, is read next.
    void body_arriving(SteadyClock::time_point began) {
        body_began_.store(began.time_since_epoch().count());
        last_byte_.store(began.time_since_epoch().count());
        body_bytes_.store(0);
        phase_.store(Phase::Body);
    }
    void body_progress(SteadyClock::time_point last_byte, std::uint64_t bytes) {
        last_byte_.store(last_byte.time_since_epoch().count());
        body_bytes_.store(bytes);
    }
    // Its answer is being made or written.
    void busy() { phase_.store(Phase::Busy); }
    bool waiting_for_head() const { return phase_.load() == Phase::Waiting; }

    enum class Between { FirstHead, NextHead, StalledBody };
    struct Waiting {
        SteadyClock::time_point since;
        Between kind;
    };
    // Since when (and how) it is between requests at `now`; none while a
    // request is in progress.
    std::optional<Waiting> between_requests(SteadyClock::time_point now, const PlaceRules& rules) const;

private:
    enum class Phase : std::uint8_t { Waiting, Body, Busy };
    static SteadyClock::time_point at(const std::atomic<SteadyClock::rep>& value) {
        return SteadyClock::time_point(SteadyClock::duration(value.load()));
    }

    std::atomic<Phase> phase_{Phase::Busy};
    std::atomic<SteadyClock::rep> waiting_since_{0};
    std::atomic<bool> first_{true};
    std::atomic<SteadyClock::rep> body_began_{0};
    std::atomic<SteadyClock::rep> last_byte_{0};
    std::atomic<std::uint64_t> body_bytes_{0};
    std::atomic<std::uint64_t> requests_{0};
};

class ConnectionTable {
public:
    ConnectionTable(std::size_t capacity, PlaceRules rules) : capacity_(capacity), rules_(rules) {}

    struct Admission {
        enum class Outcome {
            Admitted,  // in the table
            Wait,      // full, but a place is being freed: ask again once one is
            Refused,   // full, and nobody gives way
        };
        Outcome outcome = Outcome::Refused;
        // Chosen to give way now (still in the table): the caller closes it,
        // or retires it when `retire` is set.
        std::shared_ptr<TrackedConnection> giving_way;
        bool retire = false;
    };
    Admission admit(const std::shared_ptr<TrackedConnection>& connection, SteadyClock::time_point now);

    // The connection's socket is closed: its place is free.
    void forget(const TrackedConnection* connection);
    // Empties the table; the connections still open.
    std::vector<std::shared_ptr<TrackedConnection>> take_all();
    // Every open connection, those giving way included.
    std::size_t size();
    std::size_t capacity() const { return capacity_; }

private:
    enum class GivingWay : std::uint8_t { No, Closing, Retiring };
    struct Entry {
        std::weak_ptr<TrackedConnection> connection;
        SteadyClock::time_point admitted;
        GivingWay giving_way = GivingWay::No;
    };
    using Place = std::vector<Entry>::iterator;

    void drop_expired();
    bool any_giving_way(GivingWay how) const;
    Place longest_between_requests(SteadyClock::time_point now);
    Place most_served(SteadyClock::time_point now);
    bool had_its_share(std::uint64_t requests, SteadyClock::duration age) const;

    std::size_t capacity_;
    PlaceRules rules_;
    std::vector<Entry> connections_;
};

// Says when a repeated event should be logged: the first of a burst, where a
// burst ends after `quiet` without the event. Not thread-safe.
class BurstNotice {
public:
    explicit BurstNotice(SteadyClock::duration quiet) : quiet_(quiet) {}
    // True when this occurrence begins a new burst.
    bool occurred(SteadyClock::time_point now);

private:
    SteadyClock::duration quiet_;
    std::optional<SteadyClock::time_point> last_;
};

}  // namespace glowmere::platform::http
