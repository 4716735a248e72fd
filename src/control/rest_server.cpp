#include "control/rest_server.hpp"

#include <chrono>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "control/rest_routes.hpp"
#include "util/log.hpp"

namespace glowmere::control {

namespace {

constexpr std::string_view kTarget = "rest";

boost::asio::awaitable<void> serve(std::shared_ptr<platform::http::Server> server, std::shared_ptr<std::promise<void>> done) {
    auto serving = server->serve();
    auto served = co_await std::move(serving);
    if (!served) log::error(kTarget, "REST control API error: {}", served.error());
    done->set_value();
}

}  // namespace

bool open_to_network_without_token(const boost::asio::ip::address& address, bool token_set) {
    return !token_set && !address.is_loopback();
}

boost::asio::awaitable<std::shared_ptr<RestServer>> RestServer::start(boost::asio::any_io_executor executor,
                                                                      platform::http::Handler handler,
                                                                      project::SharedControlConfig config,
                                                                      std::string bind, std::uint16_t port) {
    const std::string address = bind + ":" + std::to_string(port);
    platform::http::ServerOptions options;
    options.head_check = make_rest_head_check(config, platform::http::HostRule::for_bind(bind));
    options.name = "REST control API";
    options.log_target = std::string(kTarget);
    auto binding = platform::http::Server::bind(executor, address, std::move(handler), std::move(options));
    auto bound = co_await std::move(binding);
    if (!bound) {
        log::error(kTarget, "REST control API failed to bind {}: {}", address, bound.error());
        co_return nullptr;
    }
    log::info(kTarget, "REST control API started on http://{}/api", address);

    bool token_set = false;
    if (auto locked = config->lock()) token_set = !(*locked)->rest.password_hash.empty();
    if (open_to_network_without_token((*bound)->local_endpoint().address(), token_set))
        log::warn(kTarget, "REST control API on {} is open to the network without a token", address);

    auto server = std::shared_ptr<RestServer>(new RestServer());
    server->server_ = *bound;
    auto done = std::make_shared<std::promise<void>>();
    server->served_ = done->get_future().share();
    boost::asio::co_spawn(executor, serve(server->server_, std::move(done)), boost::asio::detached);
    co_return server;
}

void RestServer::stop() {
    server_->stop();
    // Serving ends as soon as the pool runs the close; it can only hang while
    // the pool is gone, so the wait is bounded.
    (void)served_.wait_for(std::chrono::seconds(5));
}

}  // namespace glowmere::control
