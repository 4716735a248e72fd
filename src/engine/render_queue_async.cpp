#include "engine/render_queue_async.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>

namespace glowmere::engine {

boost::asio::awaitable<RenderSendOutcome> send_render_command_async(RenderSender sender, RenderCommand command) {
    // The render thread drains the whole queue once per frame, so a full queue
    // frees up within one frame; polling at 1 ms keeps the waiter responsive
    // without a wake-up path from the render thread into the run time.
    auto executor = co_await boost::asio::this_coro::executor;
    boost::asio::steady_timer timer(executor);
    for (;;) {
        auto outcome = sender.try_send(std::move(command));
        if (outcome.status != QueueSendStatus::Full) co_return outcome;
        command = std::move(*outcome.rejected);
        timer.expires_after(std::chrono::milliseconds(1));
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
}

}  // namespace glowmere::engine
