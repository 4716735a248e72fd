#include "platform/http/connection.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

#include "util/log.hpp"

namespace glowmere::platform::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr std::string_view kLogTarget = "http";
constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view kBodyRoomRefusal =
    "Service Unavailable: too many large request bodies at once; try again shortly";

bool asks_to_close(const beast_http::fields& fields) {
    const auto it = fields.find(beast_http::field::connection);
    return it != fields.end() && beast_http::token_list(it->value()).exists("close");
}

bool is_http_parse_error(const boost::system::error_code& ec) {
    return &ec.category() == &beast_http::make_error_code(beast_http::error::bad_method).category();
}

}  // namespace

Connection::Connection(tcp::socket socket, std::shared_ptr<ConnectionHost> server)
    : stream_(std::move(socket)),
      buffer_(server->options().header_limit + kReadBufferSlack),
      room_timer_(stream_.get_executor()),
      server_(std::move(server)),
      accepted_(SteadyClock::now()) {}

void Connection::close() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close_here(); });
}

void Connection::retire() {
    // Set at once, not on the strand: an answer whose head is being decided
    // now must see it.
    retiring_.store(true);
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
        // Waiting for a request that has not begun: nothing to finish.
        if (self->waiting_for_head() && self->buffer_.size() == 0) self->close_here();
    });
}

// On the strand: every operation pending on the connection ends.
void Connection::close_here() {
    boost::system::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
    room_timer_.cancel();  // a body waiting for room ends too
}

asio::awaitable<void> Connection::run(std::shared_ptr<Connection> self) { co_await self->run_here(); }

asio::awaitable<void> Connection::run_here() {
    try {
        auto serving = serve_requests();
        co_await std::move(serving);
    } catch (const std::exception& e) {
        log::error(kLogTarget, "connection failed: {}", e.what());
    }
    // Ended by a retirement with more of the peer's bytes unread: closing
    // now would reset the connection and could lose the answer just sent.
    if (retiring_.load() && has_unread_bytes()) {
        auto draining = drain_before_close();
        co_await std::move(draining);
    }
    boost::system::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.socket().close(ignored);
    server_->forget(this);
}

class Connection::ChunkWriter final : public StreamWriter {
public:
    ChunkWriter(Connection& connection, bool chunked) : connection_(connection), chunked_(chunked) {}
    asio::awaitable<bool> write(std::string_view data) override {
        // A retired stream ends at its next write.
        if (connection_.retiring_.load()) failed_ = true;
        if (failed_) co_return false;
        if (data.empty()) co_return true;
        auto& stream = connection_.stream_;
        stream.expires_after(connection_.server_->options().write_timeout);
        boost::system::error_code ec;
        if (chunked_) {
            auto chunk = beast_http::make_chunk(asio::buffer(data.data(), data.size()));
            std::tie(ec, std::ignore) = co_await asio::async_write(stream, chunk, kAwait);
        } else {
            auto bytes = asio::buffer(data.data(), data.size());
            std::tie(ec, std::ignore) = co_await asio::async_write(stream, bytes, kAwait);
        }
        stream.expires_never();
        if (ec) failed_ = true;
        co_return !failed_;
    }
    bool failed() const { return failed_; }

private:
    Connection& connection_;
    bool chunked_;
    bool failed_ = false;
};

asio::awaitable<void> Connection::serve_requests() {
    bool first = true;
    while (true) {
        // The header block is read whole first and kept as it arrived.
        auto reading_head = read_head(first);
        const std::optional<std::size_t> head_size = co_await std::move(reading_head);
        if (!head_size) co_return;
        first = false;
        busy();
        std::string raw_head(static_cast<const char*>(buffer_.data().data()), *head_size);

        RequestParser parser;
        if (const auto ec = parse_head(parser)) {
            if (is_http_parse_error(ec)) {
                auto refusing = refuse(ec);
                co_await std::move(refusing);
            }
            co_return;
        }
        auto checking = check_head(parser, raw_head);
        const HeadOutcome checked = co_await std::move(checking);
        if (checked == HeadOutcome::Closed) co_return;
        if (checked == HeadOutcome::Refused) continue;

        served_any_ = true;
        count_request();
        // Declared before the request, so it is given back after the body's memory.
        BodyBudget::Share room = server_->body_budget().share();
        auto reading_body = read_body(parser, room);
        if (!co_await std::move(reading_body)) co_return;
        busy();

        Request request(parser.release(), std::move(raw_head));
        auto serving = serve(request);
        if (!co_await std::move(serving)) co_return;
        waiting_since(SteadyClock::now(), false);
    }
}

// Feeds the held header block to the parser: the parse error, if any.
boost::system::error_code Connection::parse_head(RequestParser& parser) {
    const ServerOptions& options = server_->options();
    parser.header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(options.header_limit, UINT32_MAX)));
    parser.body_limit(options.body_limit);
    boost::system::error_code ec;
    while (!ec && !parser.is_header_done()) {
        const std::size_t used = parser.put(buffer_.data(), ec);
        buffer_.consume(used);
    }
    if (!ec && !has_framable_transfer_coding(parser.get().base())) ec = beast_http::error::bad_transfer_encoding;
    return ec;
}

// Credentials, Host and Origin are decided before any body byte is read.
asio::awaitable<Connection::HeadOutcome> Connection::check_head(const RequestParser& parser,
                                                                const std::string& raw_head) {
    const ServerOptions& options = server_->options();
    if (!options.head_check) co_return HeadOutcome::Admitted;
    const Request head(RequestMessage(parser.get().base()), raw_head);
    auto refused = options.head_check(head);
    if (!refused) co_return HeadOutcome::Admitted;
    // An unread body would be taken for the next request: close then.
    const bool keep_alive = head.keep_alive() && parser.is_done();
    auto sending = send_response(*refused, head.version(), keep_alive, head.method() == Method::head);
    const bool open = co_await std::move(sending);
    if (!open) {
        auto draining = drain_before_close();
        co_await std::move(draining);
        co_return HeadOutcome::Closed;
    }
    // Refused requests earn no place: until one is let in, the connection
    // ranks as one still waiting since its accept.
    if (served_any_) waiting_since(SteadyClock::now(), false);
    else waiting_since(accepted_, true);
    co_return HeadOutcome::Refused;
}

// The rest of the body within its deadline; false when the connection ends
// (a refused body is answered first). Each read tells the table how the body
// comes; a body larger than the server's small size has room in its body
// budget first (wait_for_room).
asio::awaitable<bool> Connection::read_body(RequestParser& parser, BodyBudget::Share& room) {
    if (parser.is_done()) co_return true;
    const auto began = SteadyClock::now();
    const auto deadline = began + server_->options().body_deadline;
    body_arriving(began);
    auto making_room = wait_for_room(parser, room, deadline);
    if (!co_await std::move(making_room)) co_return false;
    std::uint64_t arrived = 0;
    boost::system::error_code ec;
    while (!ec && !parser.is_done()) {
        std::size_t n = 0;
        stream_.expires_at(deadline);
        std::tie(ec, n) = co_await beast_http::async_read_some(stream_, buffer_, parser, kAwait);
        stream_.expires_never();
        arrived += n;
        body_progress(SteadyClock::now(), arrived);
        if (ec) break;
        // A chunked body takes its room as it grows.
        auto growing = wait_for_room(parser, room, deadline);
        if (!co_await std::move(growing)) co_return false;
    }
    if (!ec) co_return true;
    if (is_http_parse_error(ec) && ec != beast_http::error::end_of_stream && ec != beast_http::error::partial_message) {
        auto refusing = refuse(ec);
        co_await std::move(refusing);
    }
    co_return false;
}

// The bytes the body must hold in the server's budget, beyond the small size
// every body may use: its whole length when it says it, else (chunked) what
// it has grown to, in steps of the small size; 0 when it has room already.
std::size_t Connection::room_wanted(const RequestParser& parser, const BodyBudget::Share& room) const {
    const std::size_t small = server_->options().small_body;
    const auto length = parser.content_length();
    const std::size_t needed = length ? static_cast<std::size_t>(*length) : parser.get().body().size();
    if (needed <= small || needed <= room.bytes()) return 0;
    if (length) return needed;
    return std::max(needed, std::min((needed / small + 1) * small, server_->body_budget().limit()));
}

// A body for which the budget has no room waits, reading nothing, until room
// is given back or its deadline passes (then 503). Meanwhile it counts as a
// stalled body, so a newcomer at a full server may close it. One that could
// never fit is answered 503 at once. False when the connection ends.
asio::awaitable<bool> Connection::wait_for_room(const RequestParser& parser, BodyBudget::Share& room,
                                                SteadyClock::time_point deadline) {
    const std::size_t wanted = room_wanted(parser, room);
    if (wanted == 0) co_return true;
    bool told = false;
    // Larger than the whole budget: it could never fit.
    while (wanted <= server_->body_budget().limit()) {
        // Room given back: the retry runs here, on the connection's strand.
        auto wake = [weak = weak_from_this(), executor = stream_.get_executor()] {
            asio::post(executor, [weak] {
                if (auto self = weak.lock()) self->room_timer_.cancel();
            });
        };
        if (room.grow_to(wanted, std::move(wake))) {
            // Reading again: a request in progress once more.
            if (told) body_arriving(SteadyClock::now());
            co_return true;
        }
        if (!told) {
            server_->bodies_at_limit();
            // Nothing of it is read meanwhile: it holds no place a newcomer needs.
            waiting_since(SteadyClock::now(), true);
        }
        told = true;
        if (SteadyClock::now() >= deadline) break;
        room_timer_.expires_at(deadline);
        auto [ec] = co_await room_timer_.async_wait(kAwait);
        (void)ec;
        if (!stream_.socket().is_open()) co_return false;  // closed for a newcomer
    }
    // No longer in line for room while the refusal goes out.
    room.stop_waiting();
    auto refusing = refuse_for_room();
    co_await std::move(refusing);
    co_return false;
}

// A body for which the budget had no room in time: 503, and the connection closes.
asio::awaitable<void> Connection::refuse_for_room() {
    Response response = plain_text_response(Status::service_unavailable, std::string(kBodyRoomRefusal));
    response.set(beast_http::field::retry_after, "1");
    auto sending = send_response(response, 11, false, false);
    co_await std::move(sending);
    auto draining = drain_before_close();
    co_await std::move(draining);
}

// Answers through the handler; true when the connection stays open.
asio::awaitable<bool> Connection::serve(const Request& request) {
    const bool keep_alive = request.keep_alive();
    const bool head_only = request.method() == Method::head;
    auto answering = answer(request);
    Reply reply = co_await std::move(answering);
    if (auto* response = std::get_if<Response>(&reply)) {
        auto sending = send_response(*response, request.version(), keep_alive, head_only);
        co_return co_await std::move(sending);
    }
    auto streaming = send_stream(std::get<StreamReply>(reply), request.version(), keep_alive, head_only);
    co_return co_await std::move(streaming);
}

// Reads until the buffer holds a whole header block; its size, or none
// when the peer went away, missed a deadline or sent too large a header
// (431). The head deadline runs from the accept for the first request and
// from the first byte for a later one; until then a kept-alive connection
// waits at most the idle time.
asio::awaitable<std::optional<std::size_t>> Connection::read_head(bool first) {
    const ServerOptions& options = server_->options();
    std::optional<SteadyClock::time_point> deadline;
    if (first) deadline = accepted_ + options.head_deadline;
    while (true) {
        const std::string_view held(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        if (const auto end = held.find("\r\n\r\n"); end != std::string_view::npos) co_return end + 4;
        if (held.size() > options.header_limit) {
            auto refusing = refuse(beast_http::error::header_limit);
            co_await std::move(refusing);
            co_return std::nullopt;
        }
        if (!deadline && !held.empty()) deadline = SteadyClock::now() + options.head_deadline;
        if (deadline) stream_.expires_at(*deadline);
        else stream_.expires_after(options.idle_timeout);
        // A new connection counts as waiting for its first head only once
        // nothing more is there to read: until its bytes were looked at, it
        // may hold a whole request, and a newcomer must not close it for one.
        if (first && !waiting_for_head() && nothing_to_read()) waiting_since(accepted_, true);
        auto [ec, n] = co_await stream_.async_read_some(buffer_.prepare(4096), kAwait);
        stream_.expires_never();
        if (ec) co_return std::nullopt;
        buffer_.commit(n);
    }
}

asio::awaitable<Reply> Connection::answer(const Request& request) {
    try {
        auto pending = server_->handler()(request);
        co_return co_await std::move(pending);
    } catch (const std::exception& e) {
        log::error(kLogTarget, "request handler failed: {}", e.what());
    }
    co_return make_response(Status::internal_server_error, {});
}

// A request the parser refused: answer and close.
asio::awaitable<void> Connection::refuse(boost::system::error_code ec) {
    Status status = Status::bad_request;
    if (ec == beast_http::error::header_limit) status = Status::request_header_fields_too_large;
    if (ec == beast_http::error::body_limit) status = Status::payload_too_large;
    Response response = make_response(status, {});
    response.keep_alive(false);
    auto sending = send_response(response, 11, false, false);
    co_await std::move(sending);
    auto draining = drain_before_close();
    co_await std::move(draining);
}

// After an answer that leaves bytes of the request unread: stop sending,
// then read and drop what the peer still sends, for a short while and up
// to a bounded amount, so that closing with unread bytes (which resets the
// connection) does not destroy the answer before the peer reads it.
asio::awaitable<void> Connection::drain_before_close() {
    // Nothing more is served here: when the server is full, this one may go first.
    waiting_since(accepted_, true);
    boost::system::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kDrainTime);
    std::array<char, 4096> sink;
    std::size_t drained = 0;
    while (drained < kDrainBytes) {
        auto [ec, n] = co_await stream_.async_read_some(asio::buffer(sink), kAwait);
        if (ec) break;
        drained += n;
    }
    stream_.expires_never();
}

// Whether the connection stays open after an answer: the client and the
// answer ask for it, and the connection has not given its place up. Asked as
// the answer's head is written (what it says) and again once the answer is
// out (a retirement that came meanwhile ends the connection all the same).
bool Connection::stays_open(bool asked) const { return asked && !retiring_.load(); }

// Bytes of the peer's that nobody read yet.
bool Connection::has_unread_bytes() { return buffer_.size() != 0 || !nothing_to_read(); }

// Nothing from the peer waits in the socket.
bool Connection::nothing_to_read() {
    boost::system::error_code ec;
    const std::size_t waiting = stream_.socket().available(ec);
    return ec || waiting == 0;
}

// True when the connection stays open for the next request.
asio::awaitable<bool> Connection::send_response(Response& response, unsigned version, bool keep_alive, bool head_only) {
    const bool announced = stays_open(keep_alive && !asks_to_close(response));
    response.version(version);
    response.prepare_payload();
    response.keep_alive(announced);
    stream_.expires_after(server_->options().write_timeout);
    boost::system::error_code ec;
    if (head_only) {
        beast_http::response_serializer<beast_http::string_body> serializer(response);
        std::tie(ec, std::ignore) = co_await beast_http::async_write_header(stream_, serializer, kAwait);
    } else {
        std::tie(ec, std::ignore) = co_await beast_http::async_write(stream_, response, kAwait);
    }
    stream_.expires_never();
    co_return !ec && stays_open(announced);
}

asio::awaitable<bool> Connection::send_stream(StreamReply& reply, unsigned version, bool keep_alive, bool head_only) {
    beast_http::response<beast_http::empty_body> head(std::move(reply.head));
    const bool chunked = version >= 11;
    head.version(version);
    head.erase(beast_http::field::content_length);
    head.chunked(chunked);
    // Without chunks the end of the body is the end of the connection.
    const bool announced = stays_open(keep_alive && chunked && !asks_to_close(head));
    head.keep_alive(announced);

    stream_.expires_after(server_->options().write_timeout);
    beast_http::response_serializer<beast_http::empty_body> serializer(head);
    auto [ec, ignored] = co_await beast_http::async_write_header(stream_, serializer, kAwait);
    stream_.expires_never();
    if (ec) co_return false;
    if (head_only) co_return stays_open(announced) && !chunked;

    ChunkWriter writer(*this, chunked);
    auto body_or_hangup = run_body(reply.body, writer) || watch_peer();
    co_await std::move(body_or_hangup);
    if (writer.failed() || !stream_.socket().is_open()) co_return false;
    if (chunked) {
        stream_.expires_after(server_->options().write_timeout);
        auto last = beast_http::make_chunk_last();
        std::tie(ec, std::ignore) = co_await asio::async_write(stream_, last, kAwait);
        stream_.expires_never();
        if (ec) co_return false;
    }
    co_return stays_open(announced);
}

asio::awaitable<void> Connection::run_body(const StreamBody& body, StreamWriter& writer) {
    try {
        auto pending = body(writer);
        co_await std::move(pending);
    } catch (const boost::system::system_error& e) {
        if (e.code() != asio::error::operation_aborted) log::error(kLogTarget, "stream body failed: {}", e.what());
    } catch (const std::exception& e) {
        log::error(kLogTarget, "stream body failed: {}", e.what());
    }
}

// Completes when the peer closes the connection while a body streams.
// Bytes that arrive meanwhile (the next request) are kept for the parser.
asio::awaitable<void> Connection::watch_peer() {
    auto& socket = stream_.socket();
    const std::size_t room = std::min<std::size_t>(4096, buffer_.max_size() - buffer_.size());
    if (room == 0) {
        // The buffer is full: only watch for the socket to become readable.
        auto [ec] = co_await socket.async_wait(tcp::socket::wait_read, kAwait);
        if (ec) co_return;
    } else {
        auto [ec, n] = co_await socket.async_read_some(buffer_.prepare(room), kAwait);
        if (ec) co_return;
        buffer_.commit(n);
    }
    asio::steady_timer forever(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
    auto [wait_ec] = co_await forever.async_wait(kAwait);
    (void)wait_ec;
}

}  // namespace glowmere::platform::http
