#pragma once

// One accepted connection of a Server, on its own strand: reads each request
// head whole within its deadline, lets the server's head check refuse it
// before any body byte is read, reads the body (a large one only with room in
// the server's body budget), answers through the handler (a whole response or
// a streamed body) and keeps the connection alive for the next request, or
// answers a refusal and drains before it closes. It tells the server's table
// where it is in its request, so that one between requests can give way.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "platform/http/connection_host.hpp"
#include "platform/http/connection_table.hpp"
#include "platform/http/message.hpp"

namespace glowmere::platform::http {

class Connection : public TrackedConnection, public std::enable_shared_from_this<Connection> {
public:
    Connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<ConnectionHost> server);

    boost::asio::any_io_executor executor() { return stream_.get_executor(); }

    // Closes the socket on the connection's strand; pending operations end.
    void close() override;
    // From now on: a request under way is answered with `Connection: close`
    // (unless its answer's head already went out) and the connection ends
    // after that answer; an event stream ends at its next write; one waiting
    // for a request ends at once.
    void retire() override;

    // The connection travels as a parameter, so it lives as long as its coroutine.
    static boost::asio::awaitable<void> run(std::shared_ptr<Connection> self);

private:
    class ChunkWriter;

    using RequestParser = beast_http::request_parser<beast_http::string_body>;
    enum class HeadOutcome { Admitted, Refused, Closed };  // Refused: answered, the connection stays

    void close_here();
    boost::asio::awaitable<void> run_here();
    boost::asio::awaitable<void> serve_requests();
    boost::system::error_code parse_head(RequestParser& parser);
    boost::asio::awaitable<HeadOutcome> check_head(const RequestParser& parser, const std::string& raw_head);
    boost::asio::awaitable<bool> read_body(RequestParser& parser, BodyBudget::Share& room);
    std::size_t room_wanted(const RequestParser& parser, const BodyBudget::Share& room) const;
    boost::asio::awaitable<bool> wait_for_room(const RequestParser& parser, BodyBudget::Share& room,
                                               SteadyClock::time_point deadline);
    boost::asio::awaitable<void> refuse_for_room();
    boost::asio::awaitable<bool> serve(const Request& request);
    boost::asio::awaitable<std::optional<std::size_t>> read_head(bool first);
    boost::asio::awaitable<Reply> answer(const Request& request);
    boost::asio::awaitable<void> refuse(boost::system::error_code ec);
    boost::asio::awaitable<void> drain_before_close();
    bool stays_open(bool asked) const;
    bool has_unread_bytes();
    bool nothing_to_read();
    boost::asio::awaitable<bool> send_response(Response& response, unsigned version, bool keep_alive, bool head_only);
    boost::asio::awaitable<bool> send_stream(StreamReply& reply, unsigned version, bool keep_alive, bool head_only);
    static boost::asio::awaitable<void> run_body(const StreamBody& body, StreamWriter& writer);
    boost::asio::awaitable<void> watch_peer();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    boost::asio::steady_timer room_timer_;  // a body waiting for room in the budget
    std::shared_ptr<ConnectionHost> server_;
    SteadyClock::time_point accepted_;
    bool served_any_ = false;            // a request of this connection passed the head check
    std::atomic<bool> retiring_{false};  // gave its place up: ends after the answer under way
};

}  // namespace glowmere::platform::http
