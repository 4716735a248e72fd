/*
 * Sends one sequence edit to the render loop and waits for its verdict. A reply pair links the two
 * sides: the sending end travels inside the message, the pending end stays in this coroutine. The
 * queue's error, the reply's fate and the verdict itself are folded into one status.
 */
#include "operations/sequence_edit_operations.hpp"

#include "engine/render_reply_async.hpp"

namespace glowmere::operations {
namespace {

// now + limit, or the clock's end when that would overflow (no deadline).
std::chrono::steady_clock::time_point deadline_after(std::chrono::steady_clock::duration limit) {
    const auto now = std::chrono::steady_clock::now();
    // Compared by subtraction because now + limit could itself overflow before any test of the
    // sum.
    if (limit > std::chrono::steady_clock::time_point::max() - now) return std::chrono::steady_clock::time_point::max();
    return now + limit;
}

}  // namespace

boost::asio::awaitable<OpStatus> edit_sequence(ServicesHandle services, engine::SequenceEdit edit,
                                               std::chrono::steady_clock::duration limit) {
    if (services->state_poisoned()) co_return op_err(ErrorKind::StatePoisoned);
    auto reply = engine::make_render_reply<engine::SequenceEditReply>();
    engine::EditSequence message;
    message.edit = engine::make_opaque_box<engine::SequenceEdit>(std::move(edit));
    message.reply = std::move(reply.sender);
    auto sent = services->render.send_now(engine::RenderCommand{std::move(message)});
    // The message was not taken, so no answer can come and waiting would be pointless.
    if (!sent) co_return util::Err(std::move(sent).error());
    auto waiting = engine::await_render_reply_until(std::move(reply.pending), deadline_after(limit));
    auto outcome = co_await std::move(waiting);
    switch (outcome.outcome) {
        case engine::ReplyOutcome::Answered:
            // Answered only says that a verdict arrived; the value is itself a result and may hold
            // the render loop's refusal.
            if (*outcome.value) co_return op_ok();
            co_return op_err(ErrorKind::Refused, std::move(*outcome.value).error());
        case engine::ReplyOutcome::Dropped: co_return op_err(ErrorKind::ReplyDropped);
        case engine::ReplyOutcome::TimedOut: break;
    }
    co_return op_err(ErrorKind::ReplyTimedOut);
}

}  // namespace glowmere::operations
