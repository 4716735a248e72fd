#pragma once

// An HTTP/1.1 server on Boost.Beast over the program's Asio run time: one
// coroutine per connection on its own strand, no thread per connection.
// Requests on a connection are answered in order (keep-alive); a handler may
// suspend before it answers and may answer with a streamed body (event
// streams), which is sent chunked and ends when the body function returns or
// the peer goes away.
//
// Where it meets the network it holds the limits of limits.hpp: a cap on open
// connections, a deadline for the whole head and one for the whole body, and
// the head check (credentials, Host, Origin) decided before any body byte is
// read. A refused request that announced a body is answered and its
// connection closed, so the body is never read.
//
// The Server is the listener: binding, accepting and the admission of each
// new connection under the cap; each connection's requests are served by
// connection.hpp.

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "platform/http/connection_host.hpp"
#include "platform/http/connection_table.hpp"
#include "platform/http/limits.hpp"
#include "platform/http/message.hpp"
#include "platform/http/server_options.hpp"
#include "util/result.hpp"

namespace glowmere::platform::http {

class Connection;

class Server : public ConnectionHost, public std::enable_shared_from_this<Server> {
public:
    // Resolves `address` ("<host>:<port>") and listens on the first of its
    // addresses that binds. The error is the last bind failure's text, or the
    // resolver's ("could not resolve to any addresses" when nothing resolved).
    static boost::asio::awaitable<util::Result<std::shared_ptr<Server>>> bind(boost::asio::any_io_executor executor,
                                                                              std::string address, Handler handler,
                                                                              ServerOptions options);
    // With the default options. Not a default argument: g++ 12 can destroy a
    // default argument of a coroutine call inside co_await twice.
    static boost::asio::awaitable<util::Result<std::shared_ptr<Server>>> bind(boost::asio::any_io_executor executor,
                                                                              std::string address, Handler handler);

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server();

    boost::asio::ip::tcp::endpoint local_endpoint() const { return local_endpoint_; }

    // Accepts and serves connections until stop(). Completes with an error
    // text only when accepting fails for good.
    boost::asio::awaitable<util::Result<util::Unit>> serve();

    // Closes the listener and every open connection; safe from any thread.
    void stop();

private:
    Server(boost::asio::any_io_executor executor, Handler handler, ServerOptions options);

    const ServerOptions& options() const override { return options_; }
    const Handler& handler() const override { return handler_; }
    void forget(const TrackedConnection* connection) override;
    // Takes a new connection into the table (false: closed at once, full).
    bool admit(const std::shared_ptr<Connection>& connection);

    boost::asio::any_io_executor executor_;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
    boost::asio::ip::tcp::endpoint local_endpoint_;
    Handler handler_;
    ServerOptions options_;
    std::mutex mutex_;
    bool stopped_ = false;
    ConnectionTable connections_;
    BurstNotice refusals_;
    BurstNotice evictions_;
    BurstNotice retirements_;
};

}  // namespace glowmere::platform::http
