/*
 * Answers both playback reads through one coroutine, which differs only in the query it sends and
 * the shared reader it joins. It checks the state, notes how far the queue has got, fixes the
 * deadline and leaves sending or joining to the reader.
 */
#include "operations/playback_operations.hpp"

#include <utility>

namespace glowmere::operations {
namespace {

template <class Query, class Answer>
boost::asio::awaitable<OpResult<Answer>> shared_read(ServicesHandle services, SharedRenderRead<Answer>& reads,
                                                     std::chrono::steady_clock::duration limit) {
    if (services->state_poisoned()) co_return op_err(ErrorKind::StatePoisoned);
    const RenderLink& link = services->render;
    // Taken before the read joins others, so the reader can tell which queries were queued after
    // everything sent up to now.
    const auto sent_before = link.sent_count();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto send_query = [&link](engine::ReplySender<Answer> reply) {
        return link.send_now_numbered(engine::RenderCommand{Query{std::move(reply)}});
    };
    // `services` stays in this frame, so the link outlives the read.
    auto reading = reads.read(sent_before, deadline, send_query);
    co_return co_await std::move(reading);
}

}  // namespace

boost::asio::awaitable<OpResult<engine::PlaybackStatusSnapshot>> playback_status(
    ServicesHandle services, std::chrono::steady_clock::duration limit) {
    // Bound before `services` is moved from; the handle then lives in shared_read's frame and
    // keeps the reader's owner alive.
    auto& reads = services->playback_reads->status;
    return shared_read<engine::GetPlaybackStatus>(std::move(services), reads, limit);
}

boost::asio::awaitable<OpResult<engine::PlaybackSnapshot>> playback_snapshot(
    ServicesHandle services, std::chrono::steady_clock::duration limit) {
    auto& reads = services->playback_reads->snapshot;
    return shared_read<engine::GetPlaybackSnapshot>(std::move(services), reads, limit);
}

}  // namespace glowmere::operations
