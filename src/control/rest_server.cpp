/*
 * Brings up the HTTP listener of the control API and hands it back as a running object. The
 * shorter start passes on to the longer one, which builds the options, awaits the bind and only
 * then starts serving. Whether a token is set is looked up once, after the bind, so a password set
 * later does not change the start-up warning.
 */
#include "control/rest_server.hpp"

#include "control/rest_routes.hpp"
#include "util/log.hpp"

namespace glowmere::control {

namespace {

constexpr std::string_view kTarget = "rest";
constexpr std::string_view kName = "REST control API";

}  // namespace

// The wildcard address is not a loopback one, so without a token it counts as open.
bool open_to_network_without_token(const boost::asio::ip::address& address, bool token_set) {
    return !token_set && !address.is_loopback();
}

boost::asio::awaitable<std::shared_ptr<RestServer>> RestServer::start(boost::asio::any_io_executor executor,
                                                                      platform::http::Handler handler,
                                                                      project::SharedControlConfig config,
                                                                      std::string bind, std::uint16_t port) {
    return start(std::move(executor), std::move(handler), std::move(config), std::move(bind), port, nullptr);
}

boost::asio::awaitable<std::shared_ptr<RestServer>> RestServer::start(boost::asio::any_io_executor executor,
                                                                      platform::http::Handler handler,
                                                                      project::SharedControlConfig config,
                                                                      std::string bind, std::uint16_t port,
                                                                      BindFailed bind_failed) {
    const std::string address = bind + ":" + std::to_string(port);
    platform::http::ServerOptions options;
    // The config is copied here, not moved, because its lock is taken again below for the token.
    options.head_check = make_rest_head_check(config, platform::http::HostRule::for_bind(bind));
    options.name = std::string(kName);
    options.log_target = std::string(kTarget);
    auto binding = platform::http::Server::bind(executor, address, std::move(handler), std::move(options));
    auto bound = co_await std::move(binding);
    if (!bound) {
        log::error(kTarget, "REST control API failed to bind {}: {}", address, bound.error());
        // Empty when the call came through the shorter start, which passes nullptr.
        if (bind_failed) bind_failed(bound.error());
        co_return nullptr;
    }
    log::info(kTarget, "REST control API started on http://{}/api", address);

    // Stays false when the lock cannot be taken, so a listener outside loopback then gets the
    // warning as well.
    bool token_set = false;
    if (auto locked = config->lock()) token_set = !(*locked)->rest.password_hash.empty();
    if (open_to_network_without_token((*bound)->local_endpoint().address(), token_set))
        log::warn(kTarget, "REST control API on {} is open to the network without a token", address);

    // The constructor is private, so std::make_shared could not call it.
    co_return std::shared_ptr<RestServer>(
        new RestServer(platform::http::Serving::start(executor, *bound, std::string(kName), std::string(kTarget))));
}

}  // namespace glowmere::control
