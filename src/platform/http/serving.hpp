#pragma once

// A bound server serving on the async task pool until it is stopped: the
// start and the tear-down the REST and MCP servers share. The stop closes
// the server and then waits for its serve coroutine to end, so nothing of it
// runs on the pool once the owner lets go.

#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "platform/http/server.hpp"

namespace glowmere::platform::http {

class Serving {
public:
    // Serves `server` on `executor`; when accepting fails for good the line
    // "<name> error: <reason>" is logged at ERROR with `log_target`.
    static Serving start(boost::asio::any_io_executor executor, std::shared_ptr<Server> server, std::string name,
                         std::string log_target);

    std::uint16_t port() const { return server_->local_endpoint().port(); }

    // Closes the listener and every connection and waits (at most five
    // seconds) until serving has ended. Not from a thread of the server's pool.
    void stop();

private:
    Serving(std::shared_ptr<Server> server, std::shared_future<void> served)
        : server_(std::move(server)), served_(std::move(served)) {}

    std::shared_ptr<Server> server_;
    std::shared_future<void> served_;
};

}  // namespace glowmere::platform::http
