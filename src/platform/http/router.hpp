#pragma once

// A routing table: path patterns with methods and their handlers. Patterns
// are matched against the path as it arrived (still percent-encoded);
// parameters are percent-decoded only after a route matched, so "%2F" inside
// a parameter stays part of it. A HEAD request is served by the GET handler
// (the connection sends the header only). A path served under other methods
// answers 405 with an Allow header; a path that matches nothing goes to the
// fallback (by default 404 with an empty body).
//
// Pattern segments: a literal, "{name}" (one non-empty segment) or, last,
// "{*name}" (the non-empty rest of the path). Among several matching
// patterns the one with more literal segments wins.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/http/message.hpp"

namespace glowmere::platform::http {

class PathParams {
public:
    void add(std::string name, std::string value) { values_.emplace_back(std::move(name), std::move(value)); }
    // The decoded value of a parameter; empty text when the route has none of that name.
    const std::string& get(std::string_view name) const;
    std::optional<std::string_view> find(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

using RouteHandler = std::function<boost::asio::awaitable<Reply>(const Request&, const PathParams&)>;

class Router {
public:
    Router();

    // Adds `handler` for `methods` on `pattern`. Routes with the same pattern
    // share their path; adding a method twice replaces its handler.
    Router& add(std::string_view pattern, std::initializer_list<Method> methods, RouteHandler handler);
    // Answers requests whose path no pattern matches.
    Router& fallback(Handler handler);

    struct Found {
        const RouteHandler* handler;
        PathParams params;
    };
    struct NotAllowed {
        std::string allow;  // "GET, HEAD, POST"
    };
    struct BadParameter {
        std::string reason;  // for a 400 plain-text answer
    };
    struct NotFound {};
    using Match = std::variant<Found, NotAllowed, BadParameter, NotFound>;

    Match match(Method method, std::string_view path) const;

    boost::asio::awaitable<Reply> dispatch(const Request& request) const;

    // This router as a server handler (shares the table).
    Handler handler() const;

private:
    struct Segment {
        enum class Kind { Literal, Param, Rest } kind;
        std::string text;  // the literal, or the parameter's name
    };
    struct Route {
        std::string pattern;
        std::vector<Segment> segments;
        std::vector<std::pair<Method, RouteHandler>> methods;
    };
    struct Table {
        std::vector<Route> routes;
        Handler fallback;
    };

    static Match match_in(const Table& table, Method method, std::string_view path);
    static boost::asio::awaitable<Reply> dispatch_in(std::shared_ptr<const Table> table, const Request& request);
    static std::vector<Segment> parse_pattern(std::string_view pattern);
    static std::optional<std::vector<std::pair<std::string, std::string_view>>> match_route(const Route& route,
                                                                                            std::string_view path);

    std::shared_ptr<Table> table_;
};

// Allow header text for a set of methods (HEAD added where GET is present).
std::string allow_header_text(const std::vector<Method>& methods);

}  // namespace glowmere::platform::http
