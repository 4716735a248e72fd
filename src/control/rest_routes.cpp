#include "control/rest_routes.hpp"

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
using Action = std::function<http::Response(RemoteControl&, const http::Request&, const http::PathParams&)>;

// The routes that change the show, one table for the routes and the origin check.
constexpr std::string_view kCueGo = "/api/cue/{id}/go";
constexpr std::string_view kPlay = "/api/playback/play";
constexpr std::string_view kPause = "/api/playback/pause";
constexpr std::string_view kStop = "/api/playback/stop";
constexpr std::string_view kPosition = "/api/playback/position";
constexpr std::string_view kBrightness = "/api/brightness";

// The same patterns and methods as the API's changing routes, matched the
// same way; its handlers are never called.
const http::Router& changing_routes() {
    static const http::Router routes = [] {
        const http::RouteHandler unused = [](const http::Request&, const http::PathParams&) -> awaitable<http::Reply> {
            co_return http::make_response(http::Status::internal_server_error, {});
        };
        http::Router table;
        for (const auto pattern : {kCueGo, kPlay, kPause, kStop, kPosition})
            table.add(pattern, {http::Method::get, http::Method::post}, unused);
        table.add(kBrightness, {http::Method::post}, unused);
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

bool is_page_path(std::string_view path) { return path == "/" || path == "/index.html"; }

std::optional<std::string_view> query_of(const http::Request& request) {
    return http::split_target(std::string_view(request.target().data(), request.target().size())).query;
}

// A route that changes the show (pages of another origin were refused by the head check).
http::RouteHandler changing(Control control, Action action) {
    return [control, action](const http::Request& request, const http::PathParams& params) -> awaitable<http::Reply> {
        co_return action(*control, request, params);
    };
}

http::RouteHandler reading(Control control, std::function<http::Response(RemoteControl&)> read) {
    return [control, read](const http::Request&, const http::PathParams&) -> awaitable<http::Reply> {
        co_return read(*control);
    };
}

awaitable<http::Reply> rest_status(Control control) {
    auto waiting = control->playback_status();
    const util::Result<PlaybackStatus> snapshot = co_await std::move(waiting);
    if (!snapshot) co_return status_response(snapshot, 0.0f, std::nullopt);
    const auto active = control->active_cue();
    co_return status_response(snapshot, control->read_master_brightness(), active);
}

http::Router api_router(Control control) {
    http::Router api;
    const auto post_or_get = {http::Method::get, http::Method::post};
    api.add("/api/status", {http::Method::get},
            [control](const http::Request&, const http::PathParams&) { return rest_status(control); });
    api.add("/api/cues", {http::Method::get},
            reading(control, [](RemoteControl& c) { return cue_list_response(c.list_cues()); }));
    api.add(kCueGo, post_or_get,
            changing(control, [](RemoteControl& c, const http::Request&, const http::PathParams& params) {
                return cue_go_response(c.trigger_cue(params.get("id")));
            }));
    api.add(kPlay, post_or_get, changing(control, [](RemoteControl& c, const http::Request&, const http::PathParams&) {
                return control_result_response(c.send_play());
            }));
    api.add(kPause, post_or_get, changing(control, [](RemoteControl& c, const http::Request&, const http::PathParams&) {
                return control_result_response(c.send_pause());
            }));
    api.add(kStop, post_or_get, changing(control, [](RemoteControl& c, const http::Request&, const http::PathParams&) {
                return control_result_response(c.send_stop());
            }));
    api.add(kPosition, post_or_get,
            changing(control, [](RemoteControl& c, const http::Request& request, const http::PathParams&) {
                auto ms = query_u64(query_of(request), "ms");
                if (!ms) return http::plain_text_response(http::Status::bad_request, std::move(ms).error());
                return control_result_response(c.send_set_position(*ms));
            }));
    api.add("/api/brightness", {http::Method::get},
            reading(control, [](RemoteControl& c) { return get_brightness_response(c.read_master_brightness()); }));
    api.add(kBrightness, {http::Method::post},
            changing(control, [](RemoteControl& c, const http::Request& request, const http::PathParams&) {
                auto value = query_f32(query_of(request), "value");
                if (!value) return http::plain_text_response(http::Status::bad_request, std::move(value).error());
                return set_brightness_response(c.apply_master_brightness(*value));
            }));
    return api;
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
    pages.add("/", {http::Method::get}, serve_page);
    pages.add("/index.html", {http::Method::get}, serve_page);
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

http::Handler make_rest_handler(std::shared_ptr<RemoteControl> control, project::SharedControlConfig config,
                                http::HostRule host_rule) {
    http::Handler pages = page_router().handler();
    http::Handler api = api_router(std::move(control)).handler();
    http::HeadCheck check = make_rest_head_check(std::move(config), std::move(host_rule));
    return [check, pages, api](const http::Request& request) { return handle(check, pages, api, request); };
}

}  // namespace glowmere::control
