#pragma once

// The open connections of one HTTP server and the cap on their number. When
// the server is full, a waiting connection gives way to the new one: first
// the one that has waited longest for its first head (a client that connects
// and then sends slowly or nothing), if past the stall grace; else the one
// kept alive longest idle after an answer, if past the idle grace. Those are
// closed at once. When none has, one that has had its share (RetireRule)
// retires: it ends after the answer it is busy with. When none qualifies,
// the new connection is refused. Not thread-safe: the server calls it under
// its own lock.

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

// What the table knows of a connection: since when it waits for a request
// head (set and cleared on the connection's strand, read under the table's
// caller's lock), and how to close it from another thread.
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

    // Waiting for a head since `when`: its first (`first`), or a later one on a kept-alive connection.
    void waiting_since(SteadyClock::time_point when, bool first) {
        first_.store(first);
        waiting_since_.store(when.time_since_epoch().count());
    }
    void busy() { waiting_since_.store(kBusy); }
    bool waiting_for_first_head() const { return first_.load(); }
    // None while a request is being read in full, answered or streamed.
    std::optional<SteadyClock::time_point> waiting() const {
        const auto value = waiting_since_.load();
        if (value == kBusy) return std::nullopt;
        return SteadyClock::time_point(SteadyClock::duration(value));
    }

private:
    static constexpr SteadyClock::rep kBusy = -1;
    std::atomic<SteadyClock::rep> waiting_since_{kBusy};
    std::atomic<bool> first_{true};
    std::atomic<std::uint64_t> requests_{0};
};

class ConnectionTable {
public:
    // `retire`: when a connection has had its share (the default: never).
    ConnectionTable(std::size_t capacity, SteadyClock::duration stall_grace, SteadyClock::duration idle_grace,
                    RetireRule retire = {})
        : capacity_(capacity), stall_grace_(stall_grace), idle_grace_(idle_grace), retire_(retire) {}

    struct Admission {
        bool admitted = false;
        // The connection that gave way (already out of the table; the caller closes it).
        std::shared_ptr<TrackedConnection> evicted;
        // Or the one that retires (out of the table; the caller retires it).
        std::shared_ptr<TrackedConnection> retired;
    };
    Admission admit(const std::shared_ptr<TrackedConnection>& connection, SteadyClock::time_point now);

    void forget(const TrackedConnection* connection);
    // Empties the table; the connections still open.
    std::vector<std::shared_ptr<TrackedConnection>> take_all();
    std::size_t size();
    std::size_t capacity() const { return capacity_; }

private:
    struct Entry {
        std::weak_ptr<TrackedConnection> connection;
        SteadyClock::time_point admitted;
    };
    using Place = std::vector<Entry>::iterator;

    void drop_expired();
    Place longest_waiting(SteadyClock::time_point now);
    Place most_served(SteadyClock::time_point now);
    bool had_its_share(std::uint64_t requests, SteadyClock::duration age) const;

    std::size_t capacity_;
    SteadyClock::duration stall_grace_;
    SteadyClock::duration idle_grace_;
    RetireRule retire_;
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
