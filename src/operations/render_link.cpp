/*
 * Puts messages on the render queue and translates the queue's send status into operation errors.
 * Each send first tests for a missing sender, since a link made without a render loop holds none
 * to dereference. Plain sends, seeks and waiting sends share from_outcome; master brightness goes
 * beside the queue and reads its status directly.
 */
#include "operations/render_link.hpp"

#include "engine/render_queue_async.hpp"

namespace glowmere::operations {
namespace {

OpStatus from_outcome(const engine::RenderSendOutcome& outcome) {
    switch (outcome.status) {
        case engine::QueueSendStatus::Sent: return op_ok();
        case engine::QueueSendStatus::Full: return op_err(ErrorKind::QueueFull);
        // Leaves the switch for the shared return below, so the function returns a value on every
        // path.
        case engine::QueueSendStatus::Closed: break;
    }
    return op_err(ErrorKind::QueueClosed);
}

}  // namespace

OpStatus RenderLink::send_now(engine::RenderCommand message) const {
    if (!sender_) return op_err(ErrorKind::RenderLoopMissing);
    return from_outcome(sender_->try_send(std::move(message)));
}

OpResult<std::uint64_t> RenderLink::send_now_numbered(engine::RenderCommand message) const {
    if (!sender_) return op_err(ErrorKind::RenderLoopMissing);
    const auto outcome = sender_->try_send(std::move(message));
    // The outcome is known not to be sent here, so from_outcome holds an error and error() may be
    // read.
    if (!outcome.sent()) return util::Err(from_outcome(outcome).error());
    return outcome.number;
}

OpStatus RenderLink::send_seek(std::uint64_t position_ms) const {
    if (!sender_) return op_err(ErrorKind::RenderLoopMissing);
    return from_outcome(engine::try_send_seek(*sender_, engine::SetSequencePosition{position_ms}));
}

OpStatus RenderLink::publish_master_brightness(float clamped) const {
    if (!sender_) return op_err(ErrorKind::RenderLoopMissing);
    // Takes no place in the queue, so there is no full case to report: whatever is not Sent counts
    // as closed.
    if (sender_->publish_master_brightness(clamped) != engine::QueueSendStatus::Sent)
        return op_err(ErrorKind::QueueClosed);
    return op_ok();
}

boost::asio::awaitable<OpStatus> RenderLink::send_waiting(engine::RenderCommand message) const {
    if (!sender_) co_return op_err(ErrorKind::RenderLoopMissing);
    // Named operands: g++ 12 may destroy temporaries of a co_await operand twice.
    engine::RenderSender queue = *sender_;
    auto outcome = co_await engine::send_render_command_async(std::move(queue), std::move(message));
    co_return from_outcome(outcome);
}

}  // namespace glowmere::operations
