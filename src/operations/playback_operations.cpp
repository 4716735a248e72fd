#include "operations/playback_operations.hpp"

#include <future>

#include "engine/render_reply_async.hpp"

namespace glowmere::operations {

boost::asio::awaitable<OpResult<engine::PlaybackSnapshot>> playback_snapshot(
    ServicesHandle services, std::chrono::steady_clock::duration limit) {
    if (services->state_poisoned()) co_return op_err(ErrorKind::StatePoisoned);
    std::promise<engine::PlaybackSnapshot> reply;
    auto answer = reply.get_future();
    auto sent = services->render.send_now(engine::RenderCommand{engine::GetPlaybackSnapshot{std::move(reply)}});
    if (!sent) co_return util::Err(std::move(sent).error());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto waiting = engine::await_render_reply_until(std::move(answer), deadline);
    auto outcome = co_await std::move(waiting);
    switch (outcome.outcome) {
        case engine::ReplyOutcome::Answered: co_return std::move(*outcome.value);
        case engine::ReplyOutcome::Dropped: co_return op_err(ErrorKind::ReplyDropped);
        case engine::ReplyOutcome::TimedOut: break;
    }
    co_return op_err(ErrorKind::ReplyTimedOut);
}

}  // namespace glowmere::operations
