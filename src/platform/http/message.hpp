#pragma once

// The request and answer types of the HTTP core, shared by every server built
// on it. Header values are kept as the bytes that arrived, so checks that must
// see them raw (Host, Authorization) can.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace glowmere::platform::http {

namespace beast_http = boost::beast::http;

using RequestMessage = beast_http::request<beast_http::string_body>;

// A parsed request together with its header block exactly as it arrived:
// the parser trims blanks around field values, but some checks must see the
// bytes the client sent.
class Request : public RequestMessage {
public:
    using RequestMessage::RequestMessage;
    Request(RequestMessage&& message, std::string raw_head)
        : RequestMessage(std::move(message)), raw_head_(std::move(raw_head)) {}

    // Request line and header lines, each ending in CRLF, up to the blank line.
    const std::string& raw_head() const { return raw_head_; }

private:
    std::string raw_head_;
};
using Response = beast_http::response<beast_http::string_body>;
using ResponseHeader = beast_http::response_header<>;
using Status = beast_http::status;
using Method = beast_http::verb;

inline constexpr std::string_view kPlainTextUtf8 = "text/plain; charset=utf-8";
inline constexpr std::string_view kJson = "application/json";

// An answer with `body`; `content_type` empty sends no Content-Type header.
Response make_response(Status status, std::string body, std::string_view content_type = {});
Response plain_text_response(Status status, std::string body);  // text/plain; charset=utf-8
Response json_response(Status status, std::string body);        // application/json

// The value of the first header of that name (case-insensitive) as the
// client sent it: from the first byte after the colon and the blanks that
// follow it, to the end of the line (trailing blanks kept). Requests built in
// memory without a raw head fall back to the parsed field. None when absent.
std::optional<std::string_view> first_header(const Request& request, std::string_view name);
std::optional<std::string_view> first_header(const Request& request, beast_http::field name);

// The request target split at its first '?'. An absolute-form target
// ("http://host/path") is reduced to its path.
struct Target {
    std::string_view path;
    std::optional<std::string_view> query;  // none when there is no '?'
};
Target split_target(std::string_view target);

// A body the handler writes piece by piece after the header went out (event
// streams). The connection stays with the stream until the body function
// returns or the peer goes away; then the body function is cancelled.
class StreamWriter {
public:
    virtual ~StreamWriter() = default;
    // Sends one piece; false once the peer is gone or the write failed (the
    // body function should return then).
    virtual boost::asio::awaitable<bool> write(std::string_view data) = 0;
};
using StreamBody = std::function<boost::asio::awaitable<void>(StreamWriter&)>;

struct StreamReply {
    ResponseHeader head;  // status and headers; framing headers are set by the connection
    StreamBody body;
};

// What a handler answers: a whole response, or a header and a streamed body.
using Reply = std::variant<Response, StreamReply>;

// A request handler. The request stays alive until the handler's answer was
// written. Handlers may suspend (answer later) without holding a thread.
using Handler = std::function<boost::asio::awaitable<Reply>(const Request&)>;

// The checks a server makes from a request's head alone, before any of its
// body is read (credentials, Host, Origin): none when the request may go on,
// else the answer. The request it sees has an empty body.
using HeadCheck = std::function<std::optional<Response>(const Request&)>;

// Whether the Transfer-Encoding of a request can be framed: none given, or a
// list whose final coding is "chunked". Otherwise the end of the body is
// unknown and HTTP/1.1 asks for 400 and closing the connection.
bool has_framable_transfer_coding(const RequestMessage::header_type& head);

}  // namespace glowmere::platform::http
