#include "platform/http/connection_table.hpp"

#include <algorithm>

namespace glowmere::platform::http {

void ConnectionTable::drop_expired() {
    std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
}

ConnectionTable::Admission ConnectionTable::admit(const std::shared_ptr<TrackedConnection>& connection,
                                                  SteadyClock::time_point now) {
    drop_expired();
    Admission admission;
    if (connections_.size() >= capacity_) {
        // Ranked: waiting for a first head before kept alive, then the longest wait.
        auto chosen = connections_.end();
        std::optional<std::pair<bool, SteadyClock::time_point>> best;
        for (auto it = connections_.begin(); it != connections_.end(); ++it) {
            const auto held = it->lock();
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
        if (chosen == connections_.end()) return admission;
        admission.evicted = chosen->lock();
        connections_.erase(chosen);
    }
    connections_.push_back(connection);
    admission.admitted = true;
    return admission;
}

void ConnectionTable::forget(const TrackedConnection* connection) {
    std::erase_if(connections_, [connection](const auto& weak) {
        const auto held = weak.lock();
        return !held || held.get() == connection;
    });
}

std::vector<std::shared_ptr<TrackedConnection>> ConnectionTable::take_all() {
    std::vector<std::shared_ptr<TrackedConnection>> open;
    for (const auto& weak : connections_)
        if (auto held = weak.lock()) open.push_back(std::move(held));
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
