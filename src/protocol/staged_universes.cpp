/*
 * Cuts the staged universes into rounds while they are added, so that a frame only walks the
 * marks: add flags the slot where a universe repeats, and next_round runs from next_ up to the
 * next flag.
 */
#include "protocol/staged_universes.hpp"

#include <algorithm>

namespace glowmere::protocol {

void StagedUniverses::clear() {
    packets_.clear();
    universes_.clear();
    statuses_.clear();
    opens_round_.clear();
    round_universes_.clear();
    round_slots_.clear();
    next_ = 0;
}

std::size_t StagedUniverses::add(std::uint16_t universe) {
    const std::size_t slot = universes_.size();
    auto at = std::lower_bound(round_universes_.begin(), round_universes_.end(), universe);
    const bool repeated = at != round_universes_.end() && *at == universe;
    // Universes 1, 2, 1, 3 flag slot 2 and give the rounds [0, 2) and [2, 4); the list starts over
    // with the repeated universe.
    if (repeated) {
        round_universes_.clear();
        at = round_universes_.begin();
    }
    round_universes_.insert(at, universe);
    opens_round_.push_back(repeated);
    universes_.push_back(universe);
    statuses_.push_back({});
    packets_.resize(packets_.size() + packet_size_, 0);
    // Room for every slot in one round, so filling the list during a frame need not allocate.
    round_slots_.reserve(universes_.size());
    return slot;
}

void StagedUniverses::begin_frame() {
    std::fill(statuses_.begin(), statuses_.end(), PacketSendStatus{});
    next_ = 0;
}

StagedUniverses::Round StagedUniverses::next_round() {
    Round round{next_, next_};
    if (round.first >= universes_.size()) return round;
    round.end = round.first + 1;
    while (round.end < universes_.size() && !opens_round_[round.end]) ++round.end;
    next_ = round.end;
    return round;
}

}  // namespace glowmere::protocol
