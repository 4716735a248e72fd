#pragma once

// An HTTP/1.1 server on Boost.Beast over the program's Asio run time: one
// coroutine per connection on its own strand, no thread per connection.
// Requests on a connection are answered in order (keep-alive); a handler may
// suspend before it answers and may answer with a streamed body (event
// streams), which is sent chunked and ends when the body function returns or
// the peer goes away.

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

#include "platform/http/message.hpp"
#include "util/result.hpp"

namespace glowmere::platform::http {

struct ServerOptions {
    std::size_t header_limit = 16 * 1024;   // larger headers: 431
    std::size_t body_limit = 1024 * 1024;   // larger bodies: 413
    std::chrono::seconds idle_timeout{60};  // waiting for (the rest of) a request
    std::chrono::seconds write_timeout{30}; // one write to a peer that reads nothing
    int backlog = 128;
};

class Connection;

class Server : public std::enable_shared_from_this<Server> {
public:
    // Resolves `address` ("<host>:<port>") and listens on the first of its
    // addresses that binds. The error is the last bind failure's text, or the
    // resolver's ("could not resolve to any addresses" when nothing resolved).
    static boost::asio::awaitable<util::Result<std::shared_ptr<Server>>> bind(boost::asio::any_io_executor executor,
                                                                              std::string address, Handler handler,
                                                                              ServerOptions options = {});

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
    friend class Connection;
    struct Private;
    Server(boost::asio::any_io_executor executor, Handler handler, ServerOptions options);

    void forget(const Connection* connection);

    boost::asio::any_io_executor executor_;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
    boost::asio::ip::tcp::endpoint local_endpoint_;
    Handler handler_;
    ServerOptions options_;
    std::mutex mutex_;
    bool stopped_ = false;
    std::vector<std::weak_ptr<Connection>> connections_;
};

}  // namespace glowmere::platform::http
