#include "platform/http/connection_table.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace glowmere::platform::http {

void ConnectionTable::drop_expired() {
    std::erase_if(connections_, [](const Entry& entry) { return entry.connection.expired(); });
}

// Ranked: waiting for a first head before kept alive, then the longest wait;
// only past the grace of its kind.
ConnectionTable::Place ConnectionTable::longest_waiting(SteadyClock::time_point now) {
    auto chosen = connections_.end();
    std::optional<std::pair<bool, SteadyClock::time_point>> best;
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        const auto held = it->connection.lock();
        const auto since = held ? held->waiting() : std::nullopt;
        if (!since) continue;
        const bool first = held->waiting_for_first_head();
        if (now - *since < (first ? stall_grace_ : idle_grace_)) continue;
        const std::pair<bool, SteadyClock::time_point> rank{!first, *since};
        if (!best || rank < *best) {
            best = rank;
            chosen = it;
        }
    }
    return chosen;
}

bool ConnectionTable::had_its_share(std::uint64_t requests, SteadyClock::duration age) const {
    if (requests >= retire_.fair_share) return true;
    if (requests < retire_.busy_minimum) return false;
    const double seconds = std::chrono::duration<double>(age).count();
    return static_cast<double>(requests) >= retire_.busy_rate * seconds;
}

// The one let in for the most requests among those that had their share;
// the oldest of equals.
ConnectionTable::Place ConnectionTable::most_served(SteadyClock::time_point now) {
    auto chosen = connections_.end();
    std::uint64_t most = 0;
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        const auto held = it->connection.lock();
        const std::uint64_t requests = held ? held->requests() : 0;
        if (requests > most && had_its_share(requests, now - it->admitted)) {
            most = requests;
            chosen = it;
        }
    }
    return chosen;
}

ConnectionTable::Admission ConnectionTable::admit(const std::shared_ptr<TrackedConnection>& connection,
                                                  SteadyClock::time_point now) {
    drop_expired();
    Admission admission;
    if (connections_.size() >= capacity_) {
        if (auto waiting = longest_waiting(now); waiting != connections_.end()) {
            admission.evicted = waiting->connection.lock();
            connections_.erase(waiting);
        } else if (auto served = most_served(now); served != connections_.end()) {
            admission.retired = served->connection.lock();
            connections_.erase(served);
        } else {
            return admission;
        }
    }
    connections_.push_back({connection, now});
    admission.admitted = true;
    return admission;
}

void ConnectionTable::forget(const TrackedConnection* connection) {
    std::erase_if(connections_, [connection](const Entry& entry) {
        const auto held = entry.connection.lock();
        return !held || held.get() == connection;
    });
}

std::vector<std::shared_ptr<TrackedConnection>> ConnectionTable::take_all() {
    std::vector<std::shared_ptr<TrackedConnection>> open;
    for (const auto& entry : connections_)
        if (auto held = entry.connection.lock()) open.push_back(std::move(held));
    connections_.clear();
    return open;
}

std::size_t ConnectionTable::size() {
    drop_expired();
    return connections_.size();
}

bool BurstNotice::occurred(SteadyClock::time_point now) {
    const bool begins = !last_ || now - *last_ >= quiet_;
    last_ = now;
    return begins;
}

}  // namespace glowmere::platform::http
