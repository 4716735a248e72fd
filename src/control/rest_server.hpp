#pragma once

// Starting the REST server: bind "<bind>:<port>" and serve on the async task
// pool until the server is stopped or fails. Log lines carry the target "rest".

#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "project/shared_settings.hpp"
#include "platform/http/server.hpp"

namespace glowmere::control {

// Binds and logs "REST control API started on http://<bind>:<port>/api", or
// "REST control API failed to bind <bind>:<port>: <reason>" and gives none.
// A listener outside the loopback network without a token set adds one WARN
// line saying so.
boost::asio::awaitable<std::shared_ptr<platform::http::Server>> bind_rest_server(
    boost::asio::any_io_executor executor, platform::http::Handler handler, project::SharedControlConfig config,
    std::string bind, std::uint16_t port);

// Serves until stopped; a serving failure is logged "REST control API error: <reason>".
boost::asio::awaitable<void> serve_rest_server(std::shared_ptr<platform::http::Server> server);

}  // namespace glowmere::control
