#include "platform/http/serving.hpp"

#include <chrono>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "util/log.hpp"

namespace glowmere::platform::http {

namespace {

boost::asio::awaitable<void> serve(std::shared_ptr<Server> server, std::string name, std::string log_target,
                                   std::shared_ptr<std::promise<void>> done) {
    auto serving = server->serve();
    auto served = co_await std::move(serving);
    if (!served) log::error(log_target, "{} error: {}", name, served.error());
    done->set_value();
}

}  // namespace

Serving Serving::start(boost::asio::any_io_executor executor, std::shared_ptr<Server> server, std::string name,
                       std::string log_target) {
    auto done = std::make_shared<std::promise<void>>();
    Serving serving(server, done->get_future().share());
    boost::asio::co_spawn(executor, serve(std::move(server), std::move(name), std::move(log_target), std::move(done)),
                          boost::asio::detached);
    return serving;
}

void Serving::stop() {
    server_->stop();
    // Serving ends as soon as the pool runs the close; it can only hang while
    // the pool is gone, so the wait is bounded.
    (void)served_.wait_for(std::chrono::seconds(5));
}

}  // namespace glowmere::platform::http
