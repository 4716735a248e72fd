/*
 * Builds the JSON text of two timeline events in two ways. The state payload is streamed through a
 * writer straight into the caller's string, while the replaced payload is first assembled as a
 * value tree and then turned into text.
 */
#include "engine/timeline/timeline_events.hpp"

#include "engine/timeline/sequence_json.hpp"
#include "json/writer.hpp"

namespace glowmere::engine {

void sequence_state_payload(std::string& out, std::uint64_t position_ms, std::uint64_t duration_ms, PlaybackState state,
                            std::span<const SequenceSegment* const> active, bool loop_active,
                            std::string_view sequence_id) {
    out.clear();
    json::Writer w(out, json::Layout::Compact);
    w.begin_object()
        .member("position_ms", position_ms)
        .member("duration_ms", duration_ms)
        .member("state", playback_state_name(state));
    w.key("active_segment_ids").begin_array();
    // The ids keep the order of `active`, and an empty span still gives an empty array. The
    // pointers are dereferenced unchecked, so none may be null.
    for (const SequenceSegment* segment : active) w.string(segment->id);
    w.end_array();
    w.member("loop_active", loop_active).member("sequence_id", sequence_id);
    w.end_object();
}

std::string sequence_replaced_payload(const Sequence& sequence) {
    json::Value payload = json::Value::object();
    payload.set("sequence", sequence_to_json_value(sequence));
    return json::to_text(payload, json::Layout::Compact);
}

}  // namespace glowmere::engine
