#include "app/startup_task.hpp"

#include "app/panic.hpp"
#include "util/log.hpp"

namespace glowmere::app {
namespace {

constexpr std::string_view kControlTarget = "control";
constexpr std::string_view kMcpTarget = "mcp";

// The MCP server task's own settings check. The server itself is not part of
// this build yet: an enabled server says so in one WARN line. When the server
// lands, this is replaced by its start function.
boost::asio::awaitable<void> start_mcp_server(std::shared_ptr<platform::Shell>, operations::ServicesHandle services) {
    if (services->state_poisoned()) {
        log::error(kMcpTarget, "AppState lock poisoned, MCP server not starting: {}", util::kPoisonedLockText);
        co_return;
    }
    project::SharedMcpConfig config = services->mcp_config;
    bool enabled = false;
    std::uint16_t port = 0;
    {
        auto settings = config->lock();
        if (!settings) panic_here("MCP config mutex poisoned");
        enabled = (*settings)->enabled;
        port = (*settings)->port;
    }
    if (!enabled) {
        log::info(kMcpTarget, "MCP server disabled via settings, not starting");
        co_return;
    }
    log::warn(kMcpTarget, "MCP server is enabled (port {}) but not part of this build yet, not starting", port);
}

// Stand-ins for the REST and OSC servers until they land.
void start_rest_server(const project::RestConfig& rest) {
    log::warn(kControlTarget, "REST control API is enabled ({}:{}) but not part of this build yet, not starting",
              rest.bind, rest.port);
}
void start_osc_server(const project::OscConfig& osc) {
    log::warn(kControlTarget, "OSC control server is enabled ({}:{}) but not part of this build yet, not starting",
              osc.bind, osc.port);
}

}  // namespace

boost::asio::awaitable<void> run_startup_task(std::shared_ptr<platform::Shell> shell,
                                              operations::ServicesHandle services, platform::TaskPool& pool) {
    pool.spawn(start_mcp_server(shell, services));

    if (services->state_poisoned()) {
        log::error(kControlTarget, "AppState lock poisoned, control transports not starting: {}",
                   util::kPoisonedLockText);
        co_return;
    }
    project::SharedControlConfig control_config = services->control_config;
    project::ControlConfig settings;
    {
        auto locked = control_config->lock();
        if (!locked) panic_here("control config mutex poisoned");
        settings = **locked;
    }

    if (settings.rest.enabled)
        start_rest_server(settings.rest);
    else
        log::info(kControlTarget, "REST control API disabled via settings, not starting");

    if (settings.osc.enabled)
        start_osc_server(settings.osc);
    else
        log::info(kControlTarget, "OSC control server disabled via settings, not starting");
}

}  // namespace glowmere::app
