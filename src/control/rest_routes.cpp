#include "control/rest_routes.hpp"

#include <algorithm>
#include <cstdint>
#include <variant>
#include <vector>

#include "control/live_control_page.hpp"
#include "control/rest_answers.hpp"
#include "control/rest_guards.hpp"
#include "control/rest_query.hpp"
#include "platform/http/router.hpp"

namespace glowmere::control {
namespace http = platform::http;
using boost::asio::awaitable;

namespace {

using Control = std::shared_ptr<RemoteControl>;
using QueryValue = std::variant<std::monostate, std::uint64_t, float>;

enum class Methods : std::uint8_t { Get, Post, GetOrPost };
// What a route may do: the page is served without a token; the routes that
// change the show also refuse pages of another origin.
enum class Access : std::uint8_t { Page, Reads, ChangesShow };
enum class QueryKind : std::uint8_t { None, U64, F32 };

struct Query {
    std::string_view name;
    QueryKind kind = QueryKind::None;
};

// One API route: the router serves it, the head check and the command
// reference read it.
struct ApiRoute {
    std::string_view pattern;
    Methods methods;
    Access access;
    Query query;
    std::string_view summary;
    std::string_view answer;
    awaitable<http::Reply> (*action)(Control control, const http::PathParams& params, QueryValue query);
};

awaitable<http::Reply> rest_status(Control control, const http::PathParams&, QueryValue) {
    auto waiting = control->playback_status();
    const util::Result<PlaybackStatus> snapshot = co_await std::move(waiting);
    if (!snapshot) co_return status_response(snapshot, 0.0f, std::nullopt);
    const auto active = control->active_cue();
    co_return status_response(snapshot, control->read_master_brightness(), active);
}

awaitable<http::Reply> list_cues(Control control, const http::PathParams&, QueryValue) {
    co_return cue_list_response(control->list_cues());
}

awaitable<http::Reply> cue_go(Control control, const http::PathParams& params, QueryValue) {
    co_return cue_go_response(control->trigger_cue(params.get("id")));
}

awaitable<http::Reply> play(Control control, const http::PathParams&, QueryValue) {
    co_return control_result_response(control->send_play());
}

awaitable<http::Reply> pause(Control control, const http::PathParams&, QueryValue) {
    co_return control_result_response(control->send_pause());
}

awaitable<http::Reply> stop(Control control, const http::PathParams&, QueryValue) {
    co_return control_result_response(control->send_stop());
}

awaitable<http::Reply> set_position(Control control, const http::PathParams&, QueryValue ms) {
    co_return control_result_response(control->send_set_position(std::get<std::uint64_t>(ms)));
}

awaitable<http::Reply> get_brightness(Control control, const http::PathParams&, QueryValue) {
    co_return get_brightness_response(control->read_master_brightness());
}

awaitable<http::Reply> set_brightness(Control control, const http::PathParams&, QueryValue value) {
    co_return set_brightness_response(control->apply_master_brightness(std::get<float>(value)));
}

constexpr std::string_view kOkAnswer = R"(`200 {"ok":true}`, or `400 {"error":<text>,"ok":false}`)";

const std::vector<ApiRoute>& api_routes() {
    static const std::vector<ApiRoute> routes = {
        {"/api/status",
         Methods::Get,
         Access::Reads,
         {},
         "Playback state, position and duration, master brightness and the active cue",
         R"(`200` the status object, or `500 {"error":<text>}`)",
         rest_status},
        {"/api/cues",
         Methods::Get,
         Access::Reads,
         {},
         "The cue list",
         R"(`200 {"cues":[{"kind":…,"label":…,"number":…},…]}`)",
         list_cues},
        {"/api/cue/{id}/go",
         Methods::GetOrPost,
         Access::ChangesShow,
         {},
         "Fire the cue `id`",
         R"(`200 {"cue":<label>,"ok":true}`; `404 {"error":<text>,"ok":false}` when there is no such cue, else `400` alike)",
         cue_go},
        {"/api/playback/play", Methods::GetOrPost, Access::ChangesShow, {}, "Play the sequence", kOkAnswer, play},
        {"/api/playback/pause", Methods::GetOrPost, Access::ChangesShow, {}, "Pause the sequence", kOkAnswer, pause},
        {"/api/playback/stop", Methods::GetOrPost, Access::ChangesShow, {}, "Stop the sequence", kOkAnswer, stop},
        {"/api/playback/position",
         Methods::GetOrPost,
         Access::ChangesShow,
         {"ms", QueryKind::U64},
         "Seek the sequence to `ms` milliseconds",
         kOkAnswer,
         set_position},
        {"/api/brightness",
         Methods::Get,
         Access::Reads,
         {},
         "The master brightness",
         R"(`200 {"value":<brightness>}`)",
         get_brightness},
        {"/api/brightness",
         Methods::Post,
         Access::ChangesShow,
         {"value", QueryKind::F32},
         "Set the master brightness (clamped to 0..1)",
         R"(`200 {"ok":true,"value":<stored>}`, or `400 {"error":<text>,"ok":false}`)",
         set_brightness},
    };
    return routes;
}

std::initializer_list<http::Method> methods_of(Methods methods) {
    static constexpr std::initializer_list<http::Method> kGet = {http::Method::get};
    static constexpr std::initializer_list<http::Method> kPost = {http::Method::post};
    static constexpr std::initializer_list<http::Method> kGetOrPost = {http::Method::get, http::Method::post};
    switch (methods) {
        case Methods::Get: return kGet;
        case Methods::Post: return kPost;
        case Methods::GetOrPost: return kGetOrPost;
    }
    return kGet;
}

// The same patterns and methods as the API's changing routes, matched the
// same way; its handlers are never called.
const http::Router& changing_routes() {
    static const http::Router routes = [] {
        const http::RouteHandler unused = [](const http::Request&, const http::PathParams&) -> awaitable<http::Reply> {
            co_return http::make_response(http::Status::internal_server_error, {});
        };
        http::Router table;
        for (const ApiRoute& route : api_routes())
            if (route.access == Access::ChangesShow) table.add(route.pattern, methods_of(route.methods), unused);
        return table;
    }();
    return routes;
}

bool changes_the_show(const http::Request& request) {
    const auto path = http::split_target(std::string_view(request.target().data(), request.target().size())).path;
    const auto match = changing_routes().match(request.method(), path);
    // A route whose parameter does not decode is still one that would change the show.
    return std::holds_alternative<http::Router::Found>(match) ||
           std::holds_alternative<http::Router::BadParameter>(match);
}

constexpr std::string_view kPagePaths[] = {"/", "/index.html"};

bool is_page_path(std::string_view path) {
    return std::find(std::begin(kPagePaths), std::end(kPagePaths), path) != std::end(kPagePaths);
}

std::optional<std::string_view> query_of(const http::Request& request) {
    return http::split_target(std::string_view(request.target().data(), request.target().size())).query;
}

// The route's query value; the refusal is the 400 answer.
util::Result<QueryValue> read_query(const Query& query, const http::Request& request) {
    switch (query.kind) {
        case QueryKind::None: return QueryValue{};
        case QueryKind::U64: {
            auto value = query_u64(query_of(request), query.name);
            if (!value) return util::Err(std::move(value).error());
            return QueryValue{*value};
        }
        case QueryKind::F32: {
            auto value = query_f32(query_of(request), query.name);
            if (!value) return util::Err(std::move(value).error());
            return QueryValue{*value};
        }
    }
    return QueryValue{};
}

http::Router api_router(Control control) {
    http::Router api;
    for (const ApiRoute& route : api_routes()) {
        api.add(
            route.pattern, methods_of(route.methods),
            [control, &route](const http::Request& request, const http::PathParams& params) -> awaitable<http::Reply> {
                auto query = read_query(route.query, request);
                if (!query) co_return http::plain_text_response(http::Status::bad_request, std::move(query).error());
                co_return co_await route.action(control, params, std::move(*query));
            });
    }
    return api;
}

std::string_view methods_text(Methods methods) {
    switch (methods) {
        case Methods::Get: return "GET";
        case Methods::Post: return "POST";
        case Methods::GetOrPost: return "GET, POST";
    }
    return "GET";
}

std::string_view query_type_text(QueryKind kind) {
    switch (kind) {
        case QueryKind::None: return "";
        case QueryKind::U64: return "u64";
        case QueryKind::F32: return "f32";
    }
    return "";
}

std::string_view access_text(Access access) {
    switch (access) {
        case Access::Page: return "none";
        case Access::Reads: return "bearer token, when one is set";
        case Access::ChangesShow: return "bearer token, when one is set; pages of another origin refused";
    }
    return "none";
}

http::Router page_router() {
    http::Router pages;
    const auto serve_page = [](const http::Request&, const http::PathParams&) -> awaitable<http::Reply> {
        auto page = http::make_response(http::Status::ok, std::string(live_control_page()), "text/html; charset=utf-8");
        // No other site may show the page inside a frame of its own (click-jacking).
        page.set(http::beast_http::field::x_frame_options, "DENY");
        page.set("Content-Security-Policy", "frame-ancestors 'none'");
        co_return page;
    };
    for (const auto path : kPagePaths) pages.add(path, {http::Method::get}, serve_page);
    return pages;
}

awaitable<http::Reply> handle(http::HeadCheck check, http::Handler pages, http::Handler api,
                              const http::Request& request) {
    if (auto refused = check(request)) co_return std::move(*refused);
    const auto path = http::split_target(std::string_view(request.target().data(), request.target().size())).path;
    auto answering = is_page_path(path) ? pages(request) : api(request);
    co_return co_await std::move(answering);
}

}  // namespace

std::optional<http::Response> check_rest_head(const project::SharedControlConfig& config,
                                              const http::HostRule& host_rule, const http::Request& request) {
    if (auto refused = check_rest_host(host_rule, request)) return refused;
    const auto path = http::split_target(std::string_view(request.target().data(), request.target().size())).path;
    if (is_page_path(path)) return std::nullopt;
    if (auto refused = check_rest_bearer(config, request)) return refused;
    if (changes_the_show(request)) return refuse_foreign_origin(request);
    return std::nullopt;
}

http::HeadCheck make_rest_head_check(project::SharedControlConfig config, http::HostRule host_rule) {
    return [config = std::move(config), host_rule = std::move(host_rule)](const http::Request& request) {
        return check_rest_head(config, host_rule, request);
    };
}

std::vector<RestRouteReference> rest_route_reference() {
    std::vector<RestRouteReference> out;
    for (const auto path : kPagePaths)
        out.push_back({"GET", path, {}, {}, access_text(Access::Page), "The Live Control page", "`200` HTML"});
    for (const ApiRoute& route : api_routes())
        out.push_back({methods_text(route.methods), route.pattern, route.query.name, query_type_text(route.query.kind),
                       access_text(route.access), route.summary, route.answer});
    return out;
}

http::Handler make_rest_handler(std::shared_ptr<RemoteControl> control, project::SharedControlConfig config,
                                http::HostRule host_rule) {
    http::Handler pages = page_router().handler();
    http::Handler api = api_router(std::move(control)).handler();
    http::HeadCheck check = make_rest_head_check(std::move(config), std::move(host_rule));
    return [check, pages, api](const http::Request& request) { return handle(check, pages, api, request); };
}

}  // namespace glowmere::control
