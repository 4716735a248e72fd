/*
 * Joins the REST pieces into one request handler and a route reference. A request first passes the
 * head check: Host rule, then bearer token, then origin for routes that change the show, with the
 * page needing only the first. It then goes to the page router or the API router. The API serves
 * the reads listed here and the shared control actions; the list derived from those actions feeds
 * the router, the origin check and the reference alike. That list is built on first use and only
 * read afterwards.
 */
#include "control/rest_routes.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "control/live_control_page.hpp"
#include "control/remote_actions.hpp"
#include "control/rest_answers.hpp"
#include "control/rest_guards.hpp"
#include "control/rest_query.hpp"
#include "platform/http/router.hpp"
#include "util/overloaded.hpp"

namespace glowmere::control {
namespace http = platform::http;
using boost::asio::awaitable;

namespace {

using Control = std::shared_ptr<RemoteControl>;

enum class Methods : std::uint8_t { Get, Post, GetOrPost };
// What a route may do: the page is served without a token; the routes that
// change the show also refuse pages of another origin.
enum class Access : std::uint8_t { Page, Reads, ChangesShow };

constexpr std::string_view kApiRoot = "/api/";

// A route that reads the show's state; only REST offers these. The routes
// that change the show are the shared control actions (control/remote_actions.hpp).
struct ApiRead {
    // Pattern and serve make the route; summary and answer are used for the reference alone.
    std::string_view pattern;
    std::string_view summary;
    std::string_view answer;
    awaitable<http::Reply> (*serve)(Control control);
};

// The control is taken by value, so the coroutine's own copy keeps it alive during the wait for
// the snapshot. When that fails, the 0.0 and the empty cue are mere placeholders that
// status_response does not write.
awaitable<http::Reply> rest_status(Control control) {
    auto waiting = control->playback_status();
    const util::Result<PlaybackStatus> snapshot = co_await std::move(waiting);
    if (!snapshot) co_return status_response(snapshot, 0.0f, std::nullopt);
    const auto active = control->active_cue();
    // Cue and brightness are read after the snapshot has arrived, so they can be newer than the
    // position and state beside them.
    co_return status_response(snapshot, control->read_master_brightness(), active);
}

awaitable<http::Reply> list_cues(Control control) { co_return cue_list_response(control->list_cues()); }

awaitable<http::Reply> get_brightness(Control control) {
    co_return get_brightness_response(control->read_master_brightness());
}

constexpr ApiRead kReads[] = {
    {"/api/status", "Playback state, position and duration, master brightness and the active cue",
     R"(`200` the status object, or `500 {"error":<text>}`)", rest_status},
    {"/api/cues", "The cue list", R"(`200 {"cues":[{"kind":…,"label":…,"number":…},…]}`)", list_cues},
    {"/api/brightness", "The master brightness", R"(`200 {"value":<brightness>}`)", get_brightness},
};

bool serves_a_read(std::string_view pattern) {
    return std::any_of(std::begin(kReads), std::end(kReads),
                       [&](const ApiRead& read) { return read.pattern == pattern; });
}

// A control action as a route: "/api/<path>", served for GET and POST alike,
// but for POST alone where a read already answers GET on the same path.
struct ApiAction {
    std::string pattern;
    Methods methods;
    const RemoteAction* action;
};

const std::vector<ApiAction>& api_actions() {
    // Initialised once even when several threads call at the same time, as C++ guarantees for a
    // local static. The pointers to the actions stay valid because remote_actions() views a table
    // of static storage.
    static const std::vector<ApiAction> routes = [] {
        std::vector<ApiAction> out;
        for (const RemoteAction& action : remote_actions()) {
            std::string pattern = std::string(kApiRoot) + std::string(action.path);
            // "brightness" becomes "/api/brightness", which kReads holds, so the action gets POST
            // alone. "playback/play" has no such read and answers GET and POST. Without this test
            // two routes would claim GET on one path.
            const Methods methods = serves_a_read(pattern) ? Methods::Post : Methods::GetOrPost;
            out.push_back({std::move(pattern), methods, &action});
        }
        return out;
    }();
    return routes;
}

// The one query field through which a route takes its action's argument.
struct QueryField {
    std::string_view name;  // empty: the action takes no argument
    std::string_view type;
};

QueryField query_field(ActionArgument argument) {
    // Name and type must fit the parser read_query uses for the same kind, or the reference would
    // describe another parameter than the one read.
    switch (argument) {
        case ActionArgument::None: return {};
        case ActionArgument::Milliseconds: return {"ms", "u64"};
        case ActionArgument::Brightness: return {"value", "f32"};
    }
    return {};
}

// How REST words an action's answer, chosen by the type of its call: the
// reference text here, the answer itself in answer_response.
std::string_view answer_text(const ActionCall& call) {
    // Only the type of the function pointer picks the text; the action itself is not called.
    return std::visit(
        util::Overloaded{
            [](SendCall) { return std::string_view(R"(`200 {"ok":true}`, or `400 {"error":<text>,"ok":false}`)"); },
            [](BrightnessCall) {
                return std::string_view(R"(`200 {"ok":true,"value":<stored>}`, or `400 {"error":<text>,"ok":false}`)");
            },
            [](CueCall) {
                return std::string_view(
                    R"(`200 {"cue":<label>,"ok":true}`; `404 {"error":<text>,"ok":false}` when there is no such cue, else `400` alike)");
            },
        },
        call);
}

http::Response answer_response(const ActionAnswer& answer) {
    return std::visit(util::Overloaded{
                          [](const util::Status& sent) { return control_result_response(sent); },
                          [](const util::Result<float>& stored) { return set_brightness_response(stored); },
                          [](const util::Result<std::string>& fired) { return cue_go_response(fired); },
                      },
                      answer);
}

std::initializer_list<http::Method> methods_of(Methods methods) {
    // An initializer_list merely refers to its elements, and copying it does not copy them. The
    // lists are static so that the returned copy still has elements to point to.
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
        // Filled from the list api_router uses too, so a new row in the action table comes under
        // the origin check without a change here.
        for (const ApiAction& route : api_actions()) table.add(route.pattern, methods_of(route.methods), unused);
        return table;
    }();
    return routes;
}

bool changes_the_show(const http::Request& request) {
    const auto path = http::split_target(std::string_view(request.target().data(), request.target().size())).path;
    // The method counts as well as the path: POST on "/api/brightness" changes the show, GET on
    // the same path is only a read.
    const auto match = changing_routes().match(request.method(), path);
    // A route whose parameter does not decode is still one that would change the show.
    return std::holds_alternative<http::Router::Found>(match) ||
           std::holds_alternative<http::Router::BadParameter>(match);
}

// These paths skip the bearer check, go to the page router and appear in the reference, so a path
// added here is served without a token.
constexpr std::string_view kPagePaths[] = {"/", "/index.html"};

bool is_page_path(std::string_view path) {
    return std::find(std::begin(kPagePaths), std::end(kPagePaths), path) != std::end(kPagePaths);
}

std::optional<std::string_view> query_of(const http::Request& request) {
    // The result is a view into the request's target and must not outlive the request.
    return http::split_target(std::string_view(request.target().data(), request.target().size())).query;
}

// The action's argument from the query; the refusal is the 400 answer.
util::Result<ActionValue> read_query(ActionArgument argument, const http::Request& request) {
    const QueryField field = query_field(argument);
    switch (argument) {
        // A query on such a route is ignored, not refused.
        case ActionArgument::None: return ActionValue{};
        case ActionArgument::Milliseconds: {
            // The type stored must be the one the action takes out with std::get: "ms=1500"
            // becomes a std::uint64_t of 1500, and "value=0.5" in the next case a float.
            auto value = query_u64(query_of(request), field.name);
            if (!value) return util::Err(std::move(value).error());
            return ActionValue{*value};
        }
        case ActionArgument::Brightness: {
            auto value = query_f32(query_of(request), field.name);
            if (!value) return util::Err(std::move(value).error());
            return ActionValue{*value};
        }
    }
    return ActionValue{};
}

http::Router api_router(Control control) {
    http::Router api;
    // The handlers keep references to rows of kReads and of the action table, which both live as
    // long as the program, and each handler holds its own share of the control.
    for (const ApiRead& read : kReads) {
        api.add(read.pattern, {http::Method::get},
                [control, &read](const http::Request&, const http::PathParams&) { return read.serve(control); });
    }
    for (const ApiAction& route : api_actions()) {
        const RemoteAction& action = *route.action;
        // This lambda is itself a coroutine, and its body starts only when awaited. Its captures
        // stay in the lambda object, so that object and the request must live until the answer is
        // done.
        api.add(
            route.pattern, methods_of(route.methods),
            [control, &action](const http::Request& request, const http::PathParams& params) -> awaitable<http::Reply> {
                // The query is read in full before the action is called, so a bad argument gets
                // its 400 without touching the show.
                auto value = read_query(action.argument, request);
                if (!value) co_return http::plain_text_response(http::Status::bad_request, std::move(value).error());
                // For "/api/cue/12/go" the id is "12". The other actions do not read it.
                co_return answer_response(call_action(action, *control, {params.get("id"), std::move(*value)}));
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
        // Browsers that know frame-ancestors follow it over X-Frame-Options; the older header
        // covers those that do not.
        page.set("Content-Security-Policy", "frame-ancestors 'none'");
        co_return page;
    };
    for (const auto path : kPagePaths) pages.add(path, {http::Method::get}, serve_page);
    return pages;
}

// Check and handlers are taken by value, so the coroutine keeps them alive until it ends, even if
// the handler that started it is gone. The request is only referred to and must outlive the
// coroutine.
awaitable<http::Reply> handle(http::HeadCheck check, http::Handler pages, http::Handler api,
                              const http::Request& request) {
    if (auto refused = check(request)) co_return std::move(*refused);
    const auto path = http::split_target(std::string_view(request.target().data(), request.target().size())).path;
    // The choice rests on the path alone, by the same test that check_rest_head uses to skip the
    // token, so the two must stay in step.
    auto answering = is_page_path(path) ? pages(request) : api(request);
    co_return co_await std::move(answering);
}

}  // namespace

std::optional<http::Response> check_rest_head(const project::SharedControlConfig& config,
                                              const http::HostRule& host_rule, const http::Request& request) {
    // The order decides the answer: a bad Host is refused even for the page, and a request that
    // lacks both a valid token and the right origin gets 401, not the 403 of the origin check.
    if (auto refused = check_rest_host(host_rule, request)) return refused;
    const auto path = http::split_target(std::string_view(request.target().data(), request.target().size())).path;
    if (is_page_path(path)) return std::nullopt;
    if (auto refused = check_rest_bearer(config, request)) return refused;
    if (changes_the_show(request)) return refuse_foreign_origin(request);
    return std::nullopt;
}

// The returned check owns its config handle and host rule, so it can be used apart from the
// handler, which makes its own.
http::HeadCheck make_rest_head_check(project::SharedControlConfig config, http::HostRule host_rule) {
    return [config = std::move(config), host_rule = std::move(host_rule)](const http::Request& request) {
        return check_rest_head(config, host_rule, request);
    };
}

// Walks the same tables as the routers, in the order page, reads, actions, so that the listing
// follows what is served.
std::vector<RestRouteReference> rest_route_reference() {
    std::vector<RestRouteReference> out;
    for (const auto path : kPagePaths)
        out.push_back({"GET", path, {}, {}, access_text(Access::Page), "The Live Control page", "`200` HTML"});
    for (const ApiRead& read : kReads)
        out.push_back(
            {methods_text(Methods::Get), read.pattern, {}, {}, access_text(Access::Reads), read.summary, read.answer});
    for (const ApiAction& route : api_actions()) {
        const QueryField query = query_field(route.action->argument);
        // The row "playback/position" comes out as "GET, POST", "/api/playback/position", field
        // "ms" of type "u64", with the plain ok-or-error text of a SendCall.
        out.push_back({methods_text(route.methods), route.pattern, query.name, query.type,
                       access_text(Access::ChangesShow), route.action->summary, answer_text(route.action->call)});
    }
    return out;
}

http::Handler make_rest_handler(std::shared_ptr<RemoteControl> control, project::SharedControlConfig config,
                                http::HostRule host_rule) {
    // The routers are built once here, not for each request; every call of the returned handler
    // passes copies of these three to handle.
    http::Handler pages = page_router().handler();
    http::Handler api = api_router(std::move(control)).handler();
    http::HeadCheck check = make_rest_head_check(std::move(config), std::move(host_rule));
    return [check, pages, api](const http::Request& request) { return handle(check, pages, api, request); };
}

}  // namespace glowmere::control
