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

std::optional<std::string_view> query_of(const http::Request& request) {
    return http::split_target(std::string_view(request.target().data(), request.target().size())).query;
}

// A route that changes the show: refused for pages of another origin.
http::RouteHandler changing(Control control, Action action) {
    return [control, action](const http::Request& request, const http::PathParams& params) -> awaitable<http::Reply> {
        if (auto refused = refuse_foreign_origin(request)) co_return std::move(*refused);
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
    api.add("/api/cue/{id}/go", post_or_get,
            changing(control, [](RemoteControl& c, const http::Request&, const http::PathParams& params) {
                return cue_go_response(c.trigger_cue(params.get("id")));
            }));
    api.add("/api/playback/play", post_or_get,
            changing(control, [](RemoteControl& c, const http::Request&, const http::PathParams&) {
                return control_result_response(c.send_play());
            }));
    api.add("/api/playback/pause", post_or_get,
            changing(control, [](RemoteControl& c, const http::Request&, const http::PathParams&) {
                return control_result_response(c.send_pause());
            }));
    api.add("/api/playback/stop", post_or_get,
            changing(control, [](RemoteControl& c, const http::Request&, const http::PathParams&) {
                return control_result_response(c.send_stop());
            }));
    api.add("/api/playback/position", post_or_get,
            changing(control, [](RemoteControl& c, const http::Request& request, const http::PathParams&) {
                auto ms = query_u64(query_of(request), "ms");
                if (!ms) return http::plain_text_response(http::Status::bad_request, std::move(ms).error());
                return control_result_response(c.send_set_position(*ms));
            }));
    api.add("/api/brightness", {http::Method::get},
            reading(control, [](RemoteControl& c) { return get_brightness_response(c.read_master_brightness()); }));
    api.add("/api/brightness", {http::Method::post},
            changing(control, [](RemoteControl& c, const http::Request& request, const http::PathParams&) {
                auto value = query_f32(query_of(request), "value");
                if (!value) return http::plain_text_response(http::Status::bad_request, std::move(value).error());
                return set_brightness_response(c.apply_master_brightness(remote_brightness(*value)));
            }));
    return api;
}

http::Router page_router() {
    http::Router pages;
    const auto serve_page = [](const http::Request&, const http::PathParams&) -> awaitable<http::Reply> {
        co_return http::make_response(http::Status::ok, std::string(live_control_page()), "text/html; charset=utf-8");
    };
    pages.add("/", {http::Method::get}, serve_page);
    pages.add("/index.html", {http::Method::get}, serve_page);
    return pages;
}

awaitable<http::Reply> handle(http::Handler pages, http::Handler api, project::SharedControlConfig config,
                              const http::Request& request) {
    const auto path = http::split_target(std::string_view(request.target().data(), request.target().size())).path;
    if (path == "/" || path == "/index.html") {
        auto answering = pages(request);
        co_return co_await std::move(answering);
    }
    if (auto refused = check_rest_bearer(config, request)) co_return std::move(*refused);
    auto answering = api(request);
    co_return co_await std::move(answering);
}

}  // namespace

http::Handler make_rest_handler(std::shared_ptr<RemoteControl> control, project::SharedControlConfig config) {
    http::Handler pages = page_router().handler();
    http::Handler api = api_router(std::move(control)).handler();
    return [pages, api, config](const http::Request& request) { return handle(pages, api, config, request); };
}

}  // namespace glowmere::control
