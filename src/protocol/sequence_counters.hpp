#pragma once

// Per-universe sequence numbers of one sender, kept in a sorted flat list so
// that a lookup in the frame never allocates once the universes are known.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace glowmere::protocol {

class SequenceCounters {
public:
    explicit SequenceCounters(std::uint8_t initial) : initial_(initial) {}

    // Makes room for a universe ahead of the first frame (no effect when known).
    void prepare(std::uint16_t universe) { slot(universe); }

    // The next sequence number of the universe.
    std::uint8_t current(std::uint16_t universe) const {
        auto it = lower(universe);
        return it != entries_.end() && it->first == universe ? it->second : initial_;
    }
    void set(std::uint16_t universe, std::uint8_t value) { slot(universe) = value; }

private:
    using Entry = std::pair<std::uint16_t, std::uint8_t>;
    std::vector<Entry>::const_iterator lower(std::uint16_t universe) const {
        return std::lower_bound(entries_.begin(), entries_.end(), universe,
                                [](const Entry& e, std::uint16_t u) { return e.first < u; });
    }
    std::uint8_t& slot(std::uint16_t universe) {
        auto it = entries_.begin() + (lower(universe) - entries_.cbegin());
        if (it == entries_.end() || it->first != universe) it = entries_.insert(it, {universe, initial_});
        return it->second;
    }

    std::uint8_t initial_;
    std::vector<Entry> entries_;
};

}  // namespace glowmere::protocol
