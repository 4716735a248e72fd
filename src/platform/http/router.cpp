/*
 * Matches a request path against registered patterns and runs the handler of the best match.
 * Patterns are cut into segments once, when added; a lookup tries the path against every route,
 * keeps the one with most literal segments, and only then looks at the method and decodes the
 * parameters. dispatch_in turns the four possible results of that lookup into an answer: the
 * handler's own, 405, 400 or the fallback's. Routes live in one table behind a shared handle, so a
 * handler made from a router works on the same table as the router.
 */
#include "platform/http/router.hpp"

#include <algorithm>
#include <stdexcept>

#include "util/url.hpp"
#include "util/utf8.hpp"

namespace glowmere::platform::http {
namespace {

std::vector<std::string_view> split_path(std::string_view path) {
    // "/a/b" -> {"a", "b"}; "/" -> {""}; empty segments are kept.
    std::vector<std::string_view> segments;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // Runs at least once, so the result is never empty. A trailing slash yields a last empty
    // segment: "/a/" gives {"a", ""}, which makes it a different pattern from "/a".
    while (true) {
        const auto slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

// The order methods are listed in the Allow header.
constexpr Method kMethodOrder[] = {Method::get,   Method::head,    Method::post,  Method::put,    Method::delete_,
                                   Method::patch, Method::options, Method::trace, Method::connect};

}  // namespace

const std::string& PathParams::get(std::string_view name) const {
    // Static, so the reference returned for a missing name stays valid after the call. Callers
    // that must tell a missing parameter from an empty one use find().
    static const std::string kEmpty;
    for (const auto& [key, value] : values_)
        if (key == name) return value;
    return kEmpty;
}

// The view points into the stored value and is valid only as long as this object lives and is not
// added to.
std::optional<std::string_view> PathParams::find(std::string_view name) const {
    for (const auto& [key, value] : values_)
        if (key == name) return std::string_view(value);
    return std::nullopt;
}

std::string allow_header_text(const std::vector<Method>& methods) {
    std::string text;
    const bool has_get = std::find(methods.begin(), methods.end(), Method::get) != methods.end();
    // Walking the fixed order instead of the input makes the text independent of registration
    // order and free of duplicates: {POST, GET} gives "GET, HEAD, POST".
    for (const Method m : kMethodOrder) {
        const bool listed =
            std::find(methods.begin(), methods.end(), m) != methods.end() || (m == Method::head && has_get);
        if (!listed) continue;
        if (!text.empty()) text += ", ";
        const auto name = beast_http::to_string(m);
        text.append(name.data(), name.size());
    }
    return text;
}

Router::Router() : table_(std::make_shared<Table>()) {
    // Set from the start, so dispatch_in can call the fallback without checking whether one was
    // registered.
    table_->fallback = [](const Request&) -> boost::asio::awaitable<Reply> {
        co_return make_response(Status::not_found, {});
    };
}

// "/files/{id}/{*rest}" becomes Literal "files", Param "id", Rest "rest". A malformed pattern
// throws std::invalid_argument.
std::vector<Router::Segment> Router::parse_pattern(std::string_view pattern) {
    if (pattern.empty() || pattern.front() != '/') throw std::invalid_argument("route pattern must start with '/'");
    std::vector<Segment> segments;
    const auto parts = split_path(pattern);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto part = parts[i];
        // Braces count only when they enclose the whole segment; "v{n}" is matched literally.
        if (part.size() >= 2 && part.front() == '{' && part.back() == '}') {
            auto name = part.substr(1, part.size() - 2);
            if (!name.empty() && name.front() == '*') {
                // match_route returns as soon as it reaches a rest parameter, so segments after it
                // would never be compared.
                if (i + 1 != parts.size()) throw std::invalid_argument("a rest parameter must come last");
                segments.push_back({Segment::Kind::Rest, std::string(name.substr(1))});
            } else {
                segments.push_back({Segment::Kind::Param, std::string(name)});
            }
        } else {
            segments.push_back({Segment::Kind::Literal, std::string(part)});
        }
    }
    return segments;
}

Router& Router::add(std::string_view pattern, std::initializer_list<Method> methods, RouteHandler handler) {
    // Patterns are compared as text: "/a/{x}" and "/a/{y}" are two routes, and a method added to
    // one is not served by the other.
    auto found = std::find_if(table_->routes.begin(), table_->routes.end(),
                              [&](const Route& r) { return r.pattern == pattern; });
    if (found == table_->routes.end()) {
        // The pattern is parsed before the vector grows, so one that throws leaves no half-made
        // route behind.
        table_->routes.push_back({std::string(pattern), parse_pattern(pattern), {}});
        // push_back may have moved the routes, so the old iterator cannot be used.
        found = std::prev(table_->routes.end());
    }
    for (const Method m : methods) {
        auto existing = std::find_if(found->methods.begin(), found->methods.end(),
                                     [&](const auto& entry) { return entry.first == m; });
        if (existing != found->methods.end()) existing->second = handler;
        else found->methods.emplace_back(m, handler);
    }
    return *this;
}

Router& Router::fallback(Handler handler) {
    table_->fallback = std::move(handler);
    return *this;
}

// None means no match, while an empty list is a match without parameters. The values are still
// encoded views into `path`, which must outlive them.
std::optional<std::vector<std::pair<std::string, std::string_view>>> Router::match_route(const Route& route,
                                                                                         std::string_view path) {
    std::vector<std::pair<std::string, std::string_view>> raw_params;
    if (path.empty() || path.front() != '/') return std::nullopt;
    std::string_view rest = path.substr(1);
    for (std::size_t i = 0; i < route.segments.size(); ++i) {
        const Segment& segment = route.segments[i];
        if (segment.kind == Segment::Kind::Rest) {
            // "/files/{*rest}" therefore does not match "/files/".
            if (rest.empty()) return std::nullopt;
            raw_params.emplace_back(segment.text, rest);
            return raw_params;
        }
        const bool last = i + 1 == route.segments.size();
        const auto slash = rest.find('/');
        // The last segment must use up the path and every earlier one must be followed by a slash.
        // This rejects both "/a/b" for pattern "/a" and "/a" for pattern "/a/b".
        if (last != (slash == std::string_view::npos)) return std::nullopt;
        const auto piece = rest.substr(0, slash);
        if (segment.kind == Segment::Kind::Literal) {
            if (piece != segment.text) return std::nullopt;
        } else {
            if (piece.empty()) return std::nullopt;
            raw_params.emplace_back(segment.text, piece);
        }
        if (!last) rest.remove_prefix(slash + 1);
    }
    return raw_params;
}

Router::Match Router::match(Method method, std::string_view path) const { return match_in(*table_, method, path); }

Router::Match Router::match_in(const Table& table, Method method, std::string_view path) {
    const Route* best = nullptr;
    std::vector<std::pair<std::string, std::string_view>> best_params;
    std::size_t best_literals = 0;
    for (const Route& route : table.routes) {
        auto params = match_route(route, path);
        if (!params) continue;
        const auto literals =
            static_cast<std::size_t>(std::count_if(route.segments.begin(), route.segments.end(),
                                                   [](const Segment& s) { return s.kind == Segment::Kind::Literal; }));
        // Strictly greater, so on a tie the route added first wins. For "/users/me", the pattern
        // "/users/me" (2 literals) beats "/users/{id}" (1) in either order.
        if (!best || literals > best_literals) {
            best = &route;
            best_params = std::move(*params);
            best_literals = literals;
        }
    }
    // From here only the best route counts: if it lacks the method the answer is NotAllowed, even
    // when another matching pattern has it.
    if (!best) return NotFound{};

    const Method wanted = method == Method::head ? Method::get : method;
    auto entry =
        std::find_if(best->methods.begin(), best->methods.end(), [&](const auto& e) { return e.first == method; });
    // Changes the outcome only for HEAD, so a handler registered for HEAD itself is preferred to
    // the GET one.
    if (entry == best->methods.end())
        entry =
            std::find_if(best->methods.begin(), best->methods.end(), [&](const auto& e) { return e.first == wanted; });
    if (entry == best->methods.end()) {
        std::vector<Method> served;
        for (const auto& e : best->methods) served.push_back(e.first);
        return NotAllowed{allow_header_text(served)};
    }

    // The handler pointer refers into the table's route, so it holds only while the routes are not
    // changed.
    Found found{&entry->second, {}};
    for (auto& [name, raw] : best_params) {
        std::string decoded = util::percent_decode(raw);
        if (!util::is_valid_utf8(decoded))
            return BadParameter{"Invalid URL: path parameter `" + name + "` is not valid UTF-8"};
        found.params.add(std::move(name), std::move(decoded));
    }
    return found;
}

boost::asio::awaitable<Reply> Router::dispatch(const Request& request) const { return dispatch_in(table_, request); }

// Takes the table by shared handle so the coroutine never outlives it.
boost::asio::awaitable<Reply> Router::dispatch_in(std::shared_ptr<const Table> table, const Request& request) {
    const auto target = split_target(std::string_view(request.target().data(), request.target().size()));
    auto result = match_in(*table, request.method(), target.path);
    if (auto* found = std::get_if<Found>(&result)) {
        // Kept in this coroutine's frame because the handler receives a reference and may suspend
        // before it reads it.
        const PathParams params = std::move(found->params);
        auto answer = (*found->handler)(request, params);
        co_return co_await std::move(answer);
    }
    if (auto* not_allowed = std::get_if<NotAllowed>(&result)) {
        Response response = make_response(Status::method_not_allowed, {});
        response.set(beast_http::field::allow, not_allowed->allow);
        co_return response;
    }
    if (auto* bad = std::get_if<BadParameter>(&result))
        co_return plain_text_response(Status::bad_request, std::move(bad->reason));
    auto answer = table->fallback(request);
    co_return co_await std::move(answer);
}

Handler Router::handler() const {
    // The captured handle keeps the table alive after the Router is gone. Routes added later
    // through the Router are seen here too.
    return
        [table = std::shared_ptr<const Table>(table_)](const Request& request) { return dispatch_in(table, request); };
}

}  // namespace glowmere::platform::http
