#pragma once

// The REST server: bound to "<bind>:<port>" and serving on the async task
// pool until it is stopped. Log lines carry the target "rest".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "platform/http/server.hpp"
#include "platform/http/serving.hpp"
#include "project/shared_settings.hpp"

namespace glowmere::control {

class RestServer {
public:
    using BindFailed = std::function<void(const std::string& reason)>;

    // Binds and logs "REST control API started on http://<bind>:<port>/api",
    // then serves; a serving failure is logged "REST control API error:
    // <reason>". None, after "REST control API failed to bind
    // <bind>:<port>: <reason>", when no address binds. A listener outside the
    // loopback network without a token set adds one WARN line saying so.
    // Before any body is read, every request passes the head checks of the
    // routes (make_rest_head_check) with the Host rule for `bind`.
    static boost::asio::awaitable<std::shared_ptr<RestServer>> start(boost::asio::any_io_executor executor,
                                                                     platform::http::Handler handler,
                                                                     project::SharedControlConfig config,
                                                                     std::string bind, std::uint16_t port);
    // The same; `bind_failed` also gets the reason when nothing binds.
    static boost::asio::awaitable<std::shared_ptr<RestServer>> start(boost::asio::any_io_executor executor,
                                                                     platform::http::Handler handler,
                                                                     project::SharedControlConfig config,
                                                                     std::string bind, std::uint16_t port,
                                                                     BindFailed bind_failed);

    std::uint16_t port() const { return serving_.port(); }

    // Closes the listener and every connection and waits (at most five
    // seconds) until serving has ended. Not from a thread of the server's pool.
    void stop() { serving_.stop(); }

private:
    explicit RestServer(platform::http::Serving serving) : serving_(std::move(serving)) {}

    platform::http::Serving serving_;
};

// Whether a listener on `address` is reachable from other hosts while no
// token is set (the case the start-up warns about).
bool open_to_network_without_token(const boost::asio::ip::address& address, bool token_set);

}  // namespace glowmere::control
