/*
 * Answers MCP over HTTP: POST carries one message, GET opens an event stream and DELETE ends a
 * session. handle checks Host and Origin first, then picks the method. post checks headers, reads
 * the message, finds or creates a session and passes requests to answer_request. Only an
 * initialize request without a session header creates a session; open_stream and end_session need
 * an existing one. sessions_ is the shared state, and a stream refers to its session only weakly.
 */
#include "mcp/mcp_transport.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/ip/address.hpp>

#include "mcp/jsonrpc_message.hpp"
#include "mcp/request_dispatch.hpp"
#include "mcp/request_guards.hpp"
#include "mcp/server_info.hpp"
#include "util/ascii.hpp"
#include "util/url.hpp"

namespace glowmere::mcp {
namespace http = platform::http;
namespace asio = boost::asio;

namespace {

constexpr std::string_view kJsonType = "application/json";
constexpr std::string_view kEventStreamType = "text/event-stream";

http::Response text_response(http::Status status, std::string_view body) {
    return http::make_response(status, std::string(body));
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The media type of a Content-Type value, without parameters.
std::string media_type_of(std::string_view value) { return util::ascii_lower(trim(value.substr(0, value.find(';')))); }

bool is_digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// 400 for a header value that is present but unusable.
std::optional<http::Response> check_protocol_version(const http::Request& request) {
    const auto value = http::first_header(request, kProtocolVersionHeader);
    if (!value) return std::nullopt;
    const std::string readable = readable_header_value(value);
    // An empty result from a non-empty value counts as unreadable; a header that is really empty
    // goes on to the version test.
    if (readable.empty() && !value->empty())
        return text_response(http::Status::bad_request, "Bad Request: Invalid MCP-Protocol-Version header encoding");
    const std::string_view version = trim(readable);
    if (!is_known_protocol_version(version))
        return text_response(http::Status::bad_request,
                             "Bad Request: Unsupported MCP-Protocol-Version: " + std::string(version));
    return std::nullopt;
}

std::optional<std::string> session_id_of(const http::Request& request) {
    const auto value = http::first_header(request, kSessionHeader);
    if (!value) return std::nullopt;
    // A blank header gives an empty id, not nullopt, so it is looked up like any other id instead
    // of being reported as missing.
    return std::string(trim(*value));
}

http::Response session_required() {
    return text_response(http::Status::bad_request, "Bad Request: Session ID is required");
}
http::Response session_not_found() { return text_response(http::Status::not_found, "Not Found: Session not found"); }

http::Response json_answer(std::string body, const std::string& session_id, http::Status status = http::Status::ok) {
    auto response = http::json_response(status, std::move(body));
    response.set(kSessionHeader, session_id);
    return response;
}

bool is_loopback_host(std::string host) {
    if (host == "localhost") return true;
    // make_address takes IPv6 without brackets, so [::1] is cut to ::1.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    return !ec && address.is_loopback();
}

}  // namespace

// Compares each comma-separated item without its parameters. In "application/json,
// text/event-stream;q=0.9" the second item is cut at the semicolon and trimmed to
// text/event-stream. Items are lowered first, so media_type must be lower case; wildcards are
// compared as plain text.
bool accepts(std::string_view accept_value, std::string_view media_type) {
    while (!accept_value.empty()) {
        const auto comma = accept_value.find(',');
        const std::string_view item = accept_value.substr(0, comma);
        if (media_type_of(item) == media_type) return true;
        if (comma == std::string_view::npos) break;
        accept_value.remove_prefix(comma + 1);
    }
    return false;
}

// Splits Host into name and port, then compares the name with the loopback names. Missing or
// malformed values get 400, a well-formed but different name 403.
std::optional<http::Response> check_transport_host(const http::Request& request) {
    const auto raw = http::first_header(request, http::beast_http::field::host);
    if (!raw) return text_response(http::Status::bad_request, "Bad Request: missing Host header");
    const std::string value = readable_header_value(raw);
    if (value.empty() && !raw->empty())
        return text_response(http::Status::bad_request, "Bad Request: Invalid Host header encoding");
    const std::string_view authority = trim(value);
    std::string_view host = authority;
    std::string_view port;
    // Brackets are handled before the search for a colon, since an IPv6 address contains colons
    // itself. For [::1]:8080 the closing bracket is at 4, so host is the three characters ::1,
    // rest is :8080 and port is 8080.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return text_response(http::Status::bad_request, "Bad Request: Invalid Host header");
        host = authority.substr(1, close - 1);
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return text_response(http::Status::bad_request, "Bad Request: Invalid Host header");
            port = rest.substr(1);
            if (!is_digits(port)) return text_response(http::Status::bad_request, "Bad Request: Invalid Host header");
        }
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        // For localhost:8080 the colon is at 9. An IPv6 address without brackets is refused: ::1
        // splits at 0 into an empty host and the port :1, which is not all digits. An empty port,
        // as in "localhost:", is refused too.
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (!is_digits(port)) return text_response(http::Status::bad_request, "Bad Request: Invalid Host header");
    }
    if (host.empty()) return text_response(http::Status::bad_request, "Bad Request: Invalid Host header");
    const std::string name = util::ascii_lower(host);
    if (name != "localhost" && name != "127.0.0.1" && name != "::1")
        return text_response(http::Status::forbidden, "Forbidden: Host header is not allowed");
    return std::nullopt;
}

// A request without Origin passes; one that is present must parse as an http or https URL on a
// loopback host, with any port.
std::optional<http::Response> check_origin(const http::Request& request) {
    const auto origin = http::first_header(request, http::beast_http::field::origin);
    if (!origin) return std::nullopt;
    auto url = util::parse_url(trim(*origin));
    if (url && url->host && (url->scheme == "http" || url->scheme == "https") && is_loopback_host(*url->host))
        return std::nullopt;
    return text_response(http::Status::forbidden, "Forbidden: Origin is not allowed");
}

McpTransport::McpTransport(ToolEnv env, TransportOptions options)
    : env_(std::move(env)),
      options_(options),
      sessions_(options.max_sessions, options.session_idle_limit, {}, options.session_idle_before_drop) {}

// The request is held by reference across suspension, so the caller must keep it alive until the
// awaitable completes.
asio::awaitable<http::Reply> McpTransport::handle(const http::Request& request) {
    if (auto refused = check_transport_host(request)) co_return std::move(*refused);
    if (auto refused = check_origin(request)) co_return std::move(*refused);
    switch (request.method()) {
        case http::Method::post: {
            auto posting = post(request);
            co_return co_await std::move(posting);
        }
        case http::Method::get: co_return open_stream(request);
        case http::Method::delete_: co_return end_session(request);
        default: break;
    }
    auto response = text_response(http::Status::method_not_allowed, "Method Not Allowed");
    // Lists the methods handled in the switch above; extend both together.
    response.set(http::beast_http::field::allow, "GET, POST, DELETE");
    co_return response;
}

asio::awaitable<http::Reply> McpTransport::post(const http::Request& request) {
    const auto accept = http::first_header(request, http::beast_http::field::accept);
    // Both types are required, although a message that passes these checks is answered with JSON
    // or an empty body.
    if (!accept || !accepts(*accept, kJsonType) || !accepts(*accept, kEventStreamType))
        co_return text_response(http::Status::not_acceptable,
                                "Not Acceptable: Client must accept both application/json and text/event-stream");
    const auto content_type = http::first_header(request, http::beast_http::field::content_type);
    if (!content_type || media_type_of(*content_type) != kJsonType)
        co_return text_response(http::Status::unsupported_media_type,
                                "Unsupported Media Type: Content-Type must be application/json");
    if (auto refused = check_protocol_version(request)) co_return std::move(*refused);

    // The message is read before any session is created, so an unreadable body takes up no
    // session.
    auto message = read_rpc_message(request.body());
    if (!message)
        co_return http::json_response(
            http::Status::bad_request,
            rpc_error_text(json::Value::null(), message.error().code, message.error().message));

    std::shared_ptr<McpSession> session;
    // A session header takes priority: an initialize that carries one must name an existing
    // session and creates no new one.
    if (const auto id = session_id_of(request)) {
        session = sessions_.find(*id);
        if (!session) co_return session_not_found();
    } else if (is_initialize(*message)) {
        session = sessions_.create();
        if (!session) co_return text_response(http::Status::service_unavailable, kSessionsFullText);
    } else {
        co_return session_required();
    }

    auto* rpc = std::get_if<RpcRequest>(&*message);
    // Notifications and client responses end here with 202 and an empty body, but only after
    // passing the session test above.
    if (rpc == nullptr) {
        auto accepted = http::make_response(http::Status::accepted, {});
        accepted.set(kSessionHeader, session->id());
        co_return accepted;
    }
    // rpc points into message, whose content is moved out and not used again. The local session
    // pointer keeps the session alive through the await, even if it leaves sessions_ meanwhile.
    auto answering = answer_request(env_, session, std::move(*rpc));
    std::string answer = co_await std::move(answering);
    co_return json_answer(std::move(answer), session->id());
}

// Refusals are plain responses; on success the reply carries the head and a body coroutine to be
// run later. That coroutine keeps the transport alive through shared_from_this, so the transport
// must be owned by a shared_ptr.
http::Reply McpTransport::open_stream(const http::Request& request) {
    const auto accept = http::first_header(request, http::beast_http::field::accept);
    if (!accept || !accepts(*accept, kEventStreamType))
        return text_response(http::Status::not_acceptable, "Not Acceptable: Client must accept text/event-stream");
    if (auto refused = check_protocol_version(request)) return std::move(*refused);
    const auto id = session_id_of(request);
    if (!id) return session_required();
    std::shared_ptr<McpSession> session = sessions_.find(*id);
    if (!session) return session_not_found();

    http::StreamReply reply;
    reply.head.result(http::Status::ok);
    reply.head.set(http::beast_http::field::content_type, kEventStreamType);
    reply.head.set(http::beast_http::field::cache_control, "no-cache");
    reply.head.set(kSessionHeader, session->id());
    // The stream holds the session weakly: deleting or expiring it ends the stream.
    reply.body = [self = shared_from_this(), weak = std::weak_ptr<McpSession>(session),
                  session_id = session->id()](http::StreamWriter& writer) -> asio::awaitable<void> {
        auto executor = co_await asio::this_coro::executor;
        auto stream = std::make_shared<EventStream>(executor);
        // held is a strong reference for this statement only. If the session has gone before the
        // body starts, the stream ends with nothing written.
        if (auto held = weak.lock()) held->attach_stream(stream);
        else co_return;
        const std::string retry = "retry: " + std::to_string(kReconnectDelay.count()) + "\n\n";
        bool open = co_await writer.write(retry);
        while (open && !stream->closed()) {
            // Each turn waits one keep_alive period unless the wait ends early. Its error code is
            // ignored because closed() decides whether to go on.
            stream->timer().expires_after(self->options_.keep_alive);
            auto [ec] = co_await stream->timer().async_wait(asio::as_tuple(asio::use_awaitable));
            (void)ec;
            // Tested again after the wait, otherwise a stream closed meanwhile would still touch
            // its session and write once more.
            if (stream->closed()) break;
            self->sessions_.touch(session_id);
            // A line starting with a colon is a comment in the event-stream format, which clients
            // ignore; a false result ends the loop.
            open = co_await writer.write(":\n\n");
        }
        // The session may be gone by now, which leaves nothing to detach from.
        if (auto held = weak.lock()) held->detach_stream(stream.get());
    };
    return reply;
}

http::Reply McpTransport::end_session(const http::Request& request) {
    if (auto refused = check_protocol_version(request)) return std::move(*refused);
    const auto id = session_id_of(request);
    if (!id) return session_required();
    // The result of remove tells whether the id was known, so no separate find is needed.
    if (!sessions_.remove(*id)) return session_not_found();
    return http::make_response(http::Status::ok, {});
}

}  // namespace glowmere::mcp
