/*
 * Builds responses and picks apart request heads and targets. The plain-text and JSON builders
 * both go through make_response, which settles the headers that depend on the body. On the request
 * side, header lookup, the transfer-coding check and target splitting work on string views and
 * copy no text, so a result is usable only while the text behind it lives.
 */
#include "platform/http/message.hpp"

#include "util/ascii.hpp"

namespace glowmere::platform::http {

Response make_response(Status status, std::string body, std::string_view content_type) {
    // 11 is Beast's notation for HTTP/1.1.
    Response response(status, 11);
    if (!content_type.empty()) response.set(beast_http::field::content_type, content_type);
    response.body() = std::move(body);
    // Computes Content-Length from the body, so it has to come after the body is set.
    response.prepare_payload();
    return response;
}

Response plain_text_response(Status status, std::string body) {
    return make_response(status, std::move(body), kPlainTextUtf8);
}

Response json_response(Status status, std::string body) { return make_response(status, std::move(body), kJson); }

namespace {

// Folds ASCII letters only; bytes above 0x7F must match exactly, whatever the locale.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string_view> first_header(const Request& request, std::string_view name) {
    std::string_view head = request.raw_head();
    // Without raw head text, the lookup falls back to the fields Beast parsed.
    if (head.empty()) {
        const auto it = request.find(boost::beast::string_view(name.data(), name.size()));
        if (it == request.end()) return std::nullopt;
        return std::string_view(it->value().data(), it->value().size());
    }
    // Skip the request line; then one header per line.
    auto line_end = head.find("\r\n");
    while (line_end != std::string_view::npos) {
        head.remove_prefix(line_end + 2);
        line_end = head.find("\r\n");
        const std::string_view line = head.substr(0, line_end);
        const auto colon = line.find(':');
        // A line without a colon, such as the blank one ending the head, is skipped; line_end has
        // already moved on, so the loop still advances.
        if (colon == std::string_view::npos || !same_name(line.substr(0, colon), name)) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        return value;
    }
    return std::nullopt;
}

std::optional<std::string_view> first_header(const Request& request, beast_http::field name) {
    const auto text = beast_http::to_string(name);
    return first_header(request, std::string_view(text.data(), text.size()));
}

// A body's end can be found only when chunked is the final coding. "gzip, chunked;x=1," passes,
// since the last non-empty item is "chunked"; "chunked, gzip" fails, as does a header with nothing
// but empty items. No header at all passes.
bool has_framable_transfer_coding(const RequestMessage::header_type& head) {
    // Several header lines form one list, in order; each item is a coding
    // name, maybe with parameters after ';'.
    bool present = false;
    std::string_view last;
    const auto [begin, end] = head.equal_range(beast_http::field::transfer_encoding);
    for (auto field = begin; field != end; ++field) {
        present = true;
        std::string_view list(field->value().data(), field->value().size());
        while (true) {
            const auto comma = list.find(',');
            std::string_view item = list.substr(0, list.find_first_of(",;"));
            while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
            while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
            if (!item.empty()) last = item;  // empty list elements do not count
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
    }
    return !present || util::equals_ascii_lower(last, "chunked");
}

Target split_target(std::string_view target) {
    // Absolute form: drop "scheme://authority".
    if (const auto scheme_end = target.find("://");
        scheme_end != std::string_view::npos && target.find('/') > scheme_end) {
        const auto path_start = target.find_first_of("/?", scheme_end + 3);
        target = path_start == std::string_view::npos ? std::string_view("/") : target.substr(path_start);
        if (!target.empty() && target.front() == '?') {
            Target t{"/", target.substr(1)};
            return t;
        }
    }
    const auto question = target.find('?');
    // "/a" has no query, while "/a?" has an empty one.
    if (question == std::string_view::npos) return {target, std::nullopt};
    return {target.substr(0, question), target.substr(question + 1)};
}

}  // namespace glowmere::platform::http
