#include "control/rest_server.hpp"

#include "util/log.hpp"

namespace glowmere::control {

namespace {
constexpr std::string_view kTarget = "rest";
}

boost::asio::awaitable<std::shared_ptr<platform::http::Server>> bind_rest_server(
    boost::asio::any_io_executor executor, platform::http::Handler handler, project::SharedControlConfig config,
    std::string bind, std::uint16_t port) {
    const std::string address = bind + ":" + std::to_string(port);
    auto binding = platform::http::Server::bind(executor, address, std::move(handler));
    auto bound = co_await std::move(binding);
    if (!bound) {
        log::error(kTarget, "REST control API failed to bind {}: {}", address, bound.error());
        co_return nullptr;
    }
    log::info(kTarget, "REST control API started on http://{}/api", address);

    bool token_set = false;
    if (auto locked = config->lock()) token_set = !(*locked)->rest.password_hash.empty();
    const auto listening = (*bound)->local_endpoint().address();
    if (!listening.is_loopback() && !token_set)
        log::warn(kTarget, "REST control API on {} is open to the network without a token", address);
    co_return *bound;
}

boost::asio::awaitable<void> serve_rest_server(std::shared_ptr<platform::http::Server> server) {
    auto serving = server->serve();
    auto served = co_await std::move(serving);
    if (!served) log::error(kTarget, "REST control API error: {}", served.error());
}

}  // namespace glowmere::control
