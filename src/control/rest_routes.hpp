#pragma once

// The REST server's routes: the Live Control page at "/" and "/index.html"
// (no token asked), and the JSON API under "/api", where the bearer check
// runs first for every request, also for paths no route serves (404) and
// methods a path does not serve (405). GET and POST run the same action
// handler; request bodies are never read.

#include <memory>

#include "project/shared_settings.hpp"
#include "control/remote_control.hpp"
#include "platform/http/message.hpp"

namespace glowmere::control {

platform::http::Handler make_rest_handler(std::shared_ptr<RemoteControl> control, project::SharedControlConfig config);

}  // namespace glowmere::control
