/*
 * Carries each remote action to the matching operation and turns its result into what the remote
 * interface returns. The actions and playback_status keep a failure and give it the text of
 * control_error_text, some of them by way of as_status. The reads of brightness and cues have no
 * place for an error in their return types, so they answer with a fallback instead. The only state
 * is the services handle, which every call goes through.
 */
#include "control/services_remote_control.hpp"

#include <string>

#include "engine/bounded_queue.hpp"
#include "engine/live_slot_gate.hpp"
#include "engine/timeline/playback_state.hpp"
#include "operations/brightness_operations.hpp"
#include "operations/cue_operations.hpp"
#include "operations/playback_operations.hpp"
#include "operations/sequence_operations.hpp"
#include "project/cue_lookup.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::control {

namespace {

util::Status as_status(const operations::OpStatus& result) {
    if (!result) return util::Err(control_error_text(result.error()));
    return util::Ok();
}

}  // namespace

// The detail is the cue id for CueNotFound and the whole text for kinds without a case of their
// own; the other texts ignore it.
std::string control_error_text(const operations::OperationError& error) {
    using operations::ErrorKind;
    switch (error.kind) {
        case ErrorKind::StatePoisoned: return "Mutex poisoned: " + std::string(util::kPoisonedLockText);
        case ErrorKind::RenderLoopMissing: return "Render loop not started";
        case ErrorKind::QueueFull: return "Send failed: " + std::string(engine::kQueueFullReason);
        case ErrorKind::QueueClosed: return "Send failed: " + std::string(engine::kQueueClosedReason);
        case ErrorKind::ReplyDropped: return "Render loop dropped the reply";
        case ErrorKind::ReplyTimedOut: return "Timeout waiting for snapshot";
        case ErrorKind::CueNotFound: return "Cue '" + error.detail + "' not found";
        // The number comes from engine::kMaxLiveSlots, so the text follows when that limit
        // changes.
        case ErrorKind::SlotLimit:
            return "Too many live effect slots: at most " + std::to_string(engine::kMaxLiveSlots) +
                   " may run at once; stop one first";
        default: break;  // texts of lower layers (an effect that cannot be made) pass unchanged
    }
    return error.detail;
}

ServicesRemoteControl::ServicesRemoteControl(operations::ServicesHandle services) : services_(std::move(services)) {}

util::Result<float> ServicesRemoteControl::apply_master_brightness(float value) {
    auto applied = operations::set_and_announce_master_brightness(*services_, value);
    if (!applied) return util::Err(control_error_text(applied.error()));
    return *applied;
}

float ServicesRemoteControl::read_master_brightness() {
    auto stored = operations::master_brightness(*services_);
    // After a failed read the caller gets 1.0 and cannot tell it from a stored 1.0.
    return stored ? *stored : 1.0f;
}

util::Status ServicesRemoteControl::send_play() { return as_status(operations::play_sequence(*services_)); }
util::Status ServicesRemoteControl::send_pause() { return as_status(operations::pause_sequence(*services_)); }
util::Status ServicesRemoteControl::send_stop() { return as_status(operations::stop_sequence(*services_)); }
util::Status ServicesRemoteControl::send_set_position(std::uint64_t position_ms) {
    return as_status(operations::set_sequence_position(*services_, position_ms));
}

util::Result<std::string> ServicesRemoteControl::trigger_cue(std::string_view id) {
    auto fired = operations::trigger_cue(*services_, id);
    if (!fired) return util::Err(control_error_text(fired.error()));
    return std::move(*fired);
}

std::vector<CueSummary> ServicesRemoteControl::list_cues() {
    auto cues = operations::cue_list(*services_);
    std::vector<CueSummary> listed;
    // A failed read gives the same empty list as a show without cues.
    if (!cues) return listed;
    listed.reserve(cues->size());
    for (const auto& cue : *cues)
        listed.push_back({cue.number, cue.label, std::string(project::cue_kind_name(cue.action.kind))});
    return listed;
}

std::optional<CueSummary> ServicesRemoteControl::active_cue() {
    auto active = operations::active_cue(*services_);
    // Two layers: the first test catches a failed read, the second a read that found no active
    // cue. Both give none, and their order keeps a failed result from being dereferenced.
    if (!active || !*active) return std::nullopt;
    const auto& cue = **active;
    // The kind is passed on as this record holds it, whereas list_cues derives its text from the
    // action.
    return CueSummary{cue.number, cue.label, cue.kind};
}

// Nothing runs until the caller awaits the result, and services_ is read then, so this object must
// still exist at that moment.
boost::asio::awaitable<util::Result<PlaybackStatus>> ServicesRemoteControl::playback_status() {
    auto waiting = operations::playback_status(services_);
    auto snapshot = co_await std::move(waiting);
    if (!snapshot) co_return util::Err(control_error_text(snapshot.error()));
    PlaybackStatus status;
    status.has_sequence = snapshot->has_sequence;
    status.duration_ms = snapshot->duration_ms;
    status.loop_active = snapshot->loop_active;
    status.position_ms = snapshot->position_ms;
    status.state = std::string(engine::playback_state_name(snapshot->state));
    // Moved out last, as the snapshot is not used after this.
    status.active_segment_ids = std::move(snapshot->active_segment_ids);
    co_return status;
}

}  // namespace glowmere::control
