#pragma once

// The REST server's routes: the Live Control page at "/" and "/index.html"
// (no token asked), and the JSON API under "/api", where the bearer check
// runs first for every request, also for paths no route serves (404) and
// methods a path does not serve (405). The API reads the show's state and
// serves the control actions (control/remote_actions.hpp) at "/api/<path>";
// GET and POST run the same action; request bodies are never read.
//
// Every request first passes the Host rule of the listener; the routes that
// change the show refuse pages of another origin. These checks need only the
// head, so the server runs them before any body byte is read.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "project/shared_settings.hpp"
#include "control/remote_control.hpp"
#include "platform/http/host_rule.hpp"
#include "platform/http/message.hpp"

namespace glowmere::control {

// The checks of the head, in order: Host rule (403), bearer token for all but
// the page (401, or 500 "config lock"), foreign origin on a route that
// changes the show (403). None when the request may go on.
std::optional<platform::http::Response> check_rest_head(const project::SharedControlConfig& config,
                                                        const platform::http::HostRule& host_rule,
                                                        const platform::http::Request& request);

platform::http::HeadCheck make_rest_head_check(project::SharedControlConfig config, platform::http::HostRule host_rule);

// One route as the command reference lists it, from the table the server serves.
struct RestRouteReference {
    std::string_view methods;  // "GET", "POST" or "GET, POST"
    std::string_view path;     // "{id}" marks a path parameter
    std::string_view query;    // the one query parameter, empty when none
    std::string_view query_type;
    std::string_view auth;
    std::string_view summary;
    std::string_view answer;
};

std::vector<RestRouteReference> rest_route_reference();

// The whole answer: the head checks above, then the routes.
platform::http::Handler make_rest_handler(std::shared_ptr<RemoteControl> control, project::SharedControlConfig config,
                                          platform::http::HostRule host_rule = {});

}  // namespace glowmere::control
