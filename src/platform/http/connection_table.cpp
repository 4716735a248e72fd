#include "platform/http/connection_table.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace glowmere::platform::http {

std::optional<TrackedConnection::Waiting> TrackedConnection::between_requests(SteadyClock::time_point now,
                                                                              const PlaceRules& rules) const {
    switch (phase_.load()) {
        case Phase::Waiting: return Waiting{at(waiting_since_), first_.load() ? Between::FirstHead : Between::NextHead};
        case Phase::Body: {
            const auto last_byte = at(last_byte_);
            if (now - last_byte >= rules.body_stall) return Waiting{last_byte, Between::StalledBody};
            // A trickle: only the average since the head shows it.
            const auto began = at(body_began_);
            const auto arriving = now - began;
            const double seconds = std::chrono::duration<double>(arriving).count();
            if (arriving >= rules.body_stall &&
                static_cast<double>(body_bytes_.load()) < rules.slow_body_rate * seconds)
                return Waiting{began, Between::StalledBody};
            return std::nullopt;
        }
        case Phase::Busy: return std::nullopt;
    }
    return std::nullopt;
}

void ConnectionTable::drop_expired() {
    std::erase_if(connections_, [](const Entry& entry) { return entry.connection.expired(); });
}

bool ConnectionTable::any_giving_way(GivingWay how) const {
    return std::any_of(connections_.begin(), connections_.end(),
                       [how](const Entry& entry) { return entry.giving_way == how; });
}

// The one that has waited longest between requests, past the grace of its
// kind; none already giving way. Those that never finished a head since their
// accept, and stalled bodies, go before connections kept open after an
// answer: a flood of connections that never complete a request cannot push
// out the clients it serves, such as a page that polls every half second.
ConnectionTable::Place ConnectionTable::longest_between_requests(SteadyClock::time_point now) {
    using Between = TrackedConnection::Between;
    auto chosen = connections_.end();
    std::optional<std::pair<bool, SteadyClock::time_point>> best;  // (kept open, since)
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->giving_way != GivingWay::No) continue;
        const auto held = it->connection.lock();
        const auto waiting = held ? held->between_requests(now, rules_) : std::nullopt;
        if (!waiting) continue;
        const auto grace = waiting->kind == Between::FirstHead  ? rules_.stall_grace
                           : waiting->kind == Between::NextHead ? rules_.idle_grace
                                                                : SteadyClock::duration::zero();
        if (now - waiting->since < grace) continue;
        const std::pair<bool, SteadyClock::time_point> rank{waiting->kind == Between::NextHead, waiting->since};
        if (!best || rank < *best) {
            best = rank;
            chosen = it;
        }
    }
    return chosen;
}

bool ConnectionTable::had_its_share(std::uint64_t requests, SteadyClock::duration age) const {
    if (requests >= rules_.retire.fair_share) return true;
    if (requests < rules_.retire.busy_minimum) return false;
    const double seconds = std::chrono::duration<double>(age).count();
    return static_cast<double>(requests) >= rules_.retire.busy_rate * seconds;
}

// The one let in for the most requests among those that had their share;
// the oldest of equals; none already giving way.
ConnectionTable::Place ConnectionTable::most_served(SteadyClock::time_point now) {
    auto chosen = connections_.end();
    std::uint64_t most = 0;
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->giving_way != GivingWay::No) continue;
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
    using Outcome = Admission::Outcome;
    drop_expired();
    Admission admission;
    if (connections_.size() < capacity_) {
        connections_.push_back({connection, now});
        admission.outcome = Outcome::Admitted;
        return admission;
    }
    // One closing at once frees its place in a moment.
    if (any_giving_way(GivingWay::Closing)) {
        admission.outcome = Outcome::Wait;
        return admission;
    }
    if (auto between = longest_between_requests(now); between != connections_.end()) {
        between->giving_way = GivingWay::Closing;
        admission.giving_way = between->connection.lock();
        admission.outcome = Outcome::Wait;
        return admission;
    }
    // One already retiring frees its place after its answer.
    if (any_giving_way(GivingWay::Retiring)) {
        admission.outcome = Outcome::Wait;
        return admission;
    }
    if (auto served = most_served(now); served != connections_.end()) {
        served->giving_way = GivingWay::Retiring;
        admission.giving_way = served->connection.lock();
        admission.retire = true;
        admission.outcome = Outcome::Wait;
    }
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
