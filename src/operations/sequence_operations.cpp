/*
 * Wraps each transport command in its render message and offers it to the queue. Everything but
 * the seek goes through send_transport, which checks the state before sending. Success means the
 * message was queued, not that the render loop has acted on it.
 */
#include "operations/sequence_operations.hpp"

#include "engine/timeline/timeline_registry.hpp"

namespace glowmere::operations {
namespace {

OpStatus send_transport(const Services& services, engine::RenderCommand message) {
    if (services.state_poisoned()) return op_err(ErrorKind::StatePoisoned);
    return services.render.send_now(std::move(message));
}

}  // namespace

OpStatus set_sequence(const Services& services, engine::Sequence sequence) {
    engine::SetSequence message;
    // Sequence and registry are made ready on the caller's side, before the state check in
    // send_transport; `sequence` is therefore used up even when the call fails.
    message.sequence = engine::make_opaque_box<engine::Sequence>(std::move(sequence));
    message.registry = engine::new_timeline_registry();
    return send_transport(services, std::move(message));
}

OpStatus play_sequence(const Services& services) { return send_transport(services, engine::PlaySequence{}); }
OpStatus pause_sequence(const Services& services) { return send_transport(services, engine::PauseSequence{}); }
OpStatus stop_sequence(const Services& services) { return send_transport(services, engine::StopSequence{}); }

OpStatus set_sequence_position(const Services& services, std::uint64_t position_ms) {
    // The check is repeated here because a seek bypasses send_transport: only send_seek can
    // replace a seek waiting at the end of the queue, where send_now would add another message.
    if (services.state_poisoned()) return op_err(ErrorKind::StatePoisoned);
    return services.render.send_seek(position_ms);
}

OpStatus set_preview_override(const Services& services, std::optional<std::uint64_t> position_ms) {
    return send_transport(services, engine::SetPreviewOverride{position_ms});
}

OpStatus set_segment_parameter(const Services& services, std::string segment_id, std::string parameter_id,
                               effects::ParameterValue value) {
    return send_transport(
        services, engine::SetSegmentParameter{std::move(segment_id), std::move(parameter_id), std::move(value)});
}

OpStatus set_sequence_loop(const Services& services, bool loop_active) {
    return send_transport(services, engine::SetSequenceLoop{loop_active});
}

OpStatus set_sequence_crossfade(const Services& services, std::uint64_t crossfade_ms) {
    return send_transport(services, engine::SetSequenceCrossfade{crossfade_ms});
}

}  // namespace glowmere::operations
