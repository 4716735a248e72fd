#include "app/artpoll_responder_start.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include "discovery/artpoll_responder.hpp"
#include "util/log.hpp"
#include "util/log_targets.hpp"

namespace glowmere::app {
namespace {

// What the stopper needs from the running task: the responder once it is
// open, and a signal when the task has ended.
struct ResponderTask {
    std::mutex mutex;
    std::shared_ptr<discovery::ArtPollResponder> responder;
    std::promise<void> ended;
};

// The task can only hang while the pool is gone, so waiting is bounded.
constexpr std::chrono::seconds kStopWait{5};

boost::asio::awaitable<void> run_responder(std::shared_ptr<ResponderTask> task, discovery::NodeVersion version,
                                           ResponderSettled settled) {
    discovery::ResponderOptions options;
    options.version = version;
    auto running = discovery::run_artpoll_responder(std::move(options), [task, settled](auto responder) {
        if (settled) settled(responder->port());
        std::lock_guard lock(task->mutex);
        task->responder = std::move(responder);
    });
    const util::Status status = co_await std::move(running);
    if (!status) {
        log::warn(util::kAppLogTarget, "Failed to start ArtPoll responder: {}", status.error());
        if (settled) settled(util::Err(status.error()));
    }
    task->ended.set_value();
}

}  // namespace

std::function<void()> start_artpoll_responder(platform::TaskPool& pool, discovery::NodeVersion version,
                                              ResponderSettled settled) {
    auto task = std::make_shared<ResponderTask>();
    auto ended = std::make_shared<std::shared_future<void>>(task->ended.get_future().share());
    pool.spawn(run_responder(task, version, std::move(settled)));
    return [task, ended] {
        std::shared_ptr<discovery::ArtPollResponder> responder;
        {
            std::lock_guard lock(task->mutex);
            responder = task->responder;
        }
        if (responder) responder->stop();
        (void)ended->wait_for(kStopWait);
    };
}

}  // namespace glowmere::app
