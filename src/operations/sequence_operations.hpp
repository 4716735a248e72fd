#pragma once

// Timeline transport and edits that need no answer: hand a sequence to the
// render loop and drive its playback. Each puts one message on the render
// queue without waiting; what follows comes from the render loop's own
// events ("sequence-state", "effekt-gestoppt").

#include <cstdint>
#include <optional>
#include <string>

#include "effects/parameter_value.hpp"
#include "engine/timeline/sequence.hpp"
#include "operations/operation_error.hpp"
#include "operations/services.hpp"

namespace glowmere::operations {

// Every one fails with StatePoisoned, RenderLoopMissing, QueueFull or QueueClosed.

// The sequence goes with a registry of its own holding the built-in effects.
OpStatus set_sequence(const Services& services, engine::Sequence sequence);
OpStatus play_sequence(const Services& services);
OpStatus pause_sequence(const Services& services);
OpStatus stop_sequence(const Services& services);
// A seek is a continuous control (a fader scrubbing the timeline): it takes
// the place of a seek still waiting at the end of the queue, so a stream of
// them cannot fill it, and it keeps its order with the other commands.
OpStatus set_sequence_position(const Services& services, std::uint64_t position_ms);
// None clears the override.
OpStatus set_preview_override(const Services& services, std::optional<std::uint64_t> position_ms);
OpStatus set_segment_parameter(const Services& services, std::string segment_id, std::string parameter_id,
                               effects::ParameterValue value);
OpStatus set_sequence_loop(const Services& services, bool loop_active);
OpStatus set_sequence_crossfade(const Services& services, std::uint64_t crossfade_ms);

}  // namespace glowmere::operations
