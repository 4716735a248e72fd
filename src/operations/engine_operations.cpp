/*
 * Sends queries and output settings to the render loop from coroutines, suspending while the queue
 * has no room. The four setters only build their command and share send_setting, while
 * active_effects also waits for an answer.
 */
#include "operations/engine_operations.hpp"

#include "engine/render_reply_async.hpp"

namespace glowmere::operations {
namespace {

using boost::asio::awaitable;

awaitable<OpStatus> send_setting(ServicesHandle services, engine::RenderCommand message) {
    if (services->state_poisoned()) co_return op_err(ErrorKind::StatePoisoned);
    // Tested after the poison check, so poisoned state is an error even when there is no loop to
    // set.
    if (!services->render.started()) co_return op_ok();
    auto sent = co_await services->render.send_waiting(std::move(message));
    co_return sent;
}

}  // namespace

awaitable<OpResult<std::vector<engine::ActiveEffectInfo>>> active_effects(ServicesHandle services) {
    if (services->state_poisoned()) co_return op_err(ErrorKind::StatePoisoned);
    if (!services->render.started()) co_return op_err(ErrorKind::RenderLoopMissing);
    // The reply has two ends: the sender travels inside the query to the render loop, and the
    // pending end stays here to be awaited.
    auto reply = engine::make_render_reply<std::vector<engine::ActiveEffectInfo>>();
    engine::RenderCommand query{engine::GetActiveEffects{std::move(reply.sender)}};
    auto sent = co_await services->render.send_waiting(std::move(query));
    // Leaves before awaiting the reply, since a query that was not sent gets no answer.
    if (!sent) co_return util::Err(std::move(sent).error());
    auto waiting = engine::await_render_reply(std::move(reply.pending));
    auto slots = co_await std::move(waiting);
    // An empty result means the query was sent but its reply never came.
    if (!slots) co_return op_err(ErrorKind::ReplyDropped);
    co_return std::move(*slots);
}

awaitable<OpStatus> set_dmx_monitor(ServicesHandle services, std::optional<std::size_t> index) {
    engine::RenderCommand message{engine::SetDmxMonitor{index}};
    // The handle moves into send_setting, which takes it by value and so keeps the services alive
    // while the send waits.
    auto sent = co_await send_setting(std::move(services), std::move(message));
    co_return sent;
}

awaitable<OpStatus> set_preview_channel(ServicesHandle services, std::optional<platform::ChannelId> channel) {
    // An absent channel is sent on as it is, not treated as "no change".
    engine::RenderCommand message{engine::SetPreviewChannel{channel}};
    auto sent = co_await send_setting(std::move(services), std::move(message));
    co_return sent;
}

awaitable<OpStatus> set_preview_interval(ServicesHandle services, std::optional<std::uint8_t> frames) {
    engine::RenderCommand message{engine::SetPreviewInterval{frames}};
    auto sent = co_await send_setting(std::move(services), std::move(message));
    co_return sent;
}

awaitable<OpStatus> set_target_fps(ServicesHandle services, std::uint32_t fps) {
    engine::RenderCommand message{engine::SetTargetFps{fps}};
    auto sent = co_await send_setting(std::move(services), std::move(message));
    co_return sent;
}

}  // namespace glowmere::operations
