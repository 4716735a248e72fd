#pragma once

// An HTTP/1.1 server on Boost.Beast over the program's Asio run time: one
// coroutine per connection on its own strand, no thread per connection.
// Requests on a connection are answered in order (keep-alive); a handler may
// suspend before it answers and may answer with a streamed body (event
// streams), which is sent chunked and ends when the body function returns or
// the peer goes away.
//
// Where it meets the network it holds the limits of limits.hpp: a cap on open
// connections, where only a request in progress holds its place; a deadline
// for the whole head and one for the whole body; a memory budget the large
// bodies share; and the head check (credentials, Host, Origin) decided before
// any body byte is read. A refused request that announced a body is answered
// and its connection closed, so the body is never read.
//
// The Server is the listener: binding, accepting and the admission of each
// new connection under the cap (connection_table.hpp decides who gives way;
// the newcomer waits here until that one's socket is closed); each
// connection's requests are served by connection.hpp.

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
#include <boost/asio/steady_timer.hpp>

#include "platform/http/body_budget.hpp"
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

    // Open connections, those giving their place up included.
    std::size_t open_connections();
    // The memory the server's large request bodies share.
    BodyBudget& body_budget() override { return *body_budget_; }

private:
    Server(boost::asio::any_io_executor executor, Handler handler, ServerOptions options);

    const ServerOptions& options() const override { return options_; }
    const Handler& handler() const override { return handler_; }
    void bodies_at_limit() override;
    void forget(const TrackedConnection* connection) override;
    // On the listener's strand: takes a new connection into the table, once
    // there is a place for it (false: closed, the server is full or stopped).
    boost::asio::awaitable<bool> admit(std::shared_ptr<Connection> connection);
    // Under the lock: one admission attempt, its log lines noted.
    // On the last try a newcomer that would have to wait is refused.
    ConnectionTable::Admission try_admit(const std::shared_ptr<Connection>& connection, bool last_try,
                                         bool& log_refusal);
    // Wakes the newcomer waiting for a place (on the listener's strand).
    void wake_newcomer();

    boost::asio::any_io_executor executor_;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
    boost::asio::ip::tcp::endpoint local_endpoint_;
    Handler handler_;
    ServerOptions options_;
    std::shared_ptr<BodyBudget> body_budget_;
    std::mutex mutex_;
    bool stopped_ = false;
    ConnectionTable connections_;
    // A newcomer waits on the listener's strand for a place; a socket closed
    // (or the stop) wakes it.
    std::unique_ptr<boost::asio::steady_timer> place_freed_;
    bool newcomer_waiting_ = false;
    BurstNotice refusals_;
    BurstNotice evictions_;
    BurstNotice retirements_;
    BurstNotice body_refusals_;
};

}  // namespace glowmere::platform::http
