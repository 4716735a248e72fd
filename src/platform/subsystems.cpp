/*
 * Keeps the running parts in a list in start order and ends them from the back. One mutex guards
 * the list, the id counter and the stopping flag, but it is never held while a stop function runs.
 */
#include "platform/subsystems.hpp"

#include <algorithm>

namespace glowmere::platform {

Subsystems::~Subsystems() { stop_all(); }

std::optional<Subsystems::Id> Subsystems::add(std::string name, Stop stop) {
    std::lock_guard lock(mutex_);
    // Read under the lock that sets it, so a new entry is either found by the loop in stop_all or
    // refused here.
    if (stopping_) return std::nullopt;
    const Id id = next_id_++;
    entries_.push_back({id, std::move(name), std::move(stop)});
    return id;
}

bool Subsystems::remove(Id id) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

void Subsystems::stop_all() {
    for (;;) {
        Entry last;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            if (entries_.empty()) return;
            // Taken off the list before its stop runs, so no second call can run it. After adding
            // A, B and C the order is C, B, A.
            last = std::move(entries_.back());
            entries_.pop_back();
        }
        // Outside the lock: a stop may wait for a thread that still registers
        // or removes something.
        if (last.stop) last.stop();
    }
}

std::vector<std::string> Subsystems::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
}

}  // namespace glowmere::platform
