#pragma once

// Compact JSON payloads of the timeline's events.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/timeline/playback_state.hpp"
#include "engine/timeline/sequence.hpp"

namespace glowmere::engine {

// {"position_ms":…,"duration_ms":…,"state":…,"active_segment_ids":[…],"loop_active":…,"sequence_id":…}
// Appended to `out` (cleared first), so a caller can reuse its capacity.
void sequence_state_payload(std::string& out, std::uint64_t position_ms, std::uint64_t duration_ms, PlaybackState state,
                            std::span<const SequenceSegment* const> active, bool loop_active,
                            std::string_view sequence_id);

// {"sequence": <the sequence's generic value, keys in byte order>}
std::string sequence_replaced_payload(const Sequence& sequence);

}  // namespace glowmere::engine
