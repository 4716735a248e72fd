/*
 * Starts the MCP, REST and OSC servers that the settings switch on, and reports every outcome to
 * the start-up block. MCP and REST run as coroutines spawned on the pool, since they await their
 * bind; OSC starts with a direct call and reports through a callback. Each running server is
 * handed to the subsystems as a stop function that also holds the shared pointer to it. The tasks
 * share the services handle and the block, so a door's line can appear before or after another's.
 */
#include "app/startup_task.hpp"

#include <functional>
#include <string>
#include <utility>

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "app/panic.hpp"
#include "control/osc_server.hpp"
#include "control/rest_routes.hpp"
#include "control/rest_server.hpp"
#include "control/services_remote_control.hpp"
#include "mcp/mcp_server.hpp"
#include "util/log.hpp"

namespace glowmere::app {
namespace {

constexpr std::string_view kControlTarget = "control";
constexpr std::string_view kMcpTarget = "mcp";

// A started server runs until the application stops it, in order with the
// rest; when the application is already stopping, it ends at once.
void keep_until_application_stops(const operations::Services& services, std::string name, std::function<void()> stop) {
    // `stop` is copied into add, not moved, because it must still be callable here when add
    // refuses it. Without subsystems nothing could stop the server later, so it is stopped right
    // away.
    if (!services.subsystems || !services.subsystems->add(std::move(name), stop)) stop();
}

constexpr std::string_view kPoisonedStateReason = "the application state lock is poisoned";

std::string cannot_bind(std::string_view host, std::uint16_t port, std::string_view reason) {
    return fmt::format("cannot bind {}:{}: {}", host, port, reason);
}

// The MCP server task: its settings are read once, here; a changed switch or
// port takes effect at the next start.
boost::asio::awaitable<void> start_mcp_server(operations::ServicesHandle services,
                                              std::shared_ptr<StartupBlock> block) {
    // Checked before any setting is read; the MCP door reports this itself, and run_startup_task
    // repeats the check for the other two.
    if (services->state_poisoned()) {
        log::error(kMcpTarget, "AppState lock poisoned, MCP server not starting: {}", util::kPoisonedLockText);
        block->failed(Door::Mcp, kPoisonedStateReason);
        co_return;
    }
    project::SharedMcpConfig config = services->mcp_config;
    bool enabled = false;
    std::uint16_t port = 0;
    {
        // The two values are copied out in this block so that the lock is released before the
        // first co_await; a lock held across a suspension would block other users of the settings.
        auto settings = config->lock();
        if (!settings) panic_here("MCP config mutex poisoned");
        enabled = (*settings)->enabled;
        port = (*settings)->port;
    }
    if (!enabled) {
        log::info(kMcpTarget, "MCP server disabled via settings, not starting");
        block->off(Door::Mcp);
        co_return;
    }
    auto executor = co_await boost::asio::this_coro::executor;
    // The failure line names the configured port, as nothing was bound; the success line below
    // asks the server for its actual port.
    mcp::McpServer::BindFailed bind_failed = [block, port](const std::string& reason) {
        block->failed(Door::Mcp, cannot_bind(mcp::kMcpBindHost, port, reason));
    };
    auto starting = mcp::McpServer::start(executor, services, port, mcp::TransportOptions{}, std::move(bind_failed));
    std::shared_ptr<mcp::McpServer> server = co_await std::move(starting);
    // No line is written for a null server here: a failed bind has its own callback.
    if (!server) co_return;
    block->listening(Door::Mcp, http_url(mcp::kMcpBindHost, server->port(), "/mcp"));
    keep_until_application_stops(*services, "mcp-server", [server] { server->stop(); });
}

boost::asio::awaitable<void> start_rest_server(std::shared_ptr<control::RemoteControl> remote,
                                               operations::ServicesHandle services, project::RestConfig rest,
                                               std::shared_ptr<StartupBlock> block) {
    auto executor = co_await boost::asio::this_coro::executor;
    auto handler = control::make_rest_handler(std::move(remote), services->control_config,
                                              platform::http::HostRule::for_bind(rest.bind));
    // `bind` is copied, not moved, since rest.bind is used again for the start call and the
    // listening line.
    control::RestServer::BindFailed bind_failed = [block, bind = rest.bind,
                                                   port = rest.port](const std::string& reason) {
        block->failed(Door::Rest, cannot_bind(bind, port, reason));
    };
    auto starting = control::RestServer::start(executor, std::move(handler), services->control_config, rest.bind,
                                               rest.port, std::move(bind_failed));
    std::shared_ptr<control::RestServer> server = co_await std::move(starting);
    if (!server) co_return;
    block->listening(Door::Rest, http_url(rest.bind, server->port(), "/api"));
    keep_until_application_stops(*services, "rest-server", [server] { server->stop(); });
}

void start_osc_server(std::shared_ptr<control::RemoteControl> remote, const operations::Services& services,
                      const project::OscConfig& osc, std::shared_ptr<StartupBlock> block) {
    // One callback covers both outcomes: a bound port gives the listening line with that port, an
    // error gives the failure line with the configured one.
    auto settled = [block, bind = osc.bind, port = osc.port](const util::Result<std::uint16_t>& bound) {
        if (bound) block->listening(Door::Osc, udp_address(bind, *bound));
        else block->failed(Door::Osc, cannot_bind(bind, port, bound.error()));
    };
    std::shared_ptr<control::OscServer> server =
        control::OscServer::start(std::move(remote), osc.bind, osc.port, std::move(settled));
    keep_until_application_stops(services, "osc-server", [server] { server->stop(); });
}

}  // namespace

// A plain function, not a coroutine: it only forwards, and the returned awaitable is the one from
// the overload below.
boost::asio::awaitable<void> run_startup_task(operations::ServicesHandle services, platform::TaskPool& pool) {
    return run_startup_task(std::move(services), pool, nullptr);
}

// `pool` is held by reference and the body does not run until the awaitable is started, so the
// pool must outlive the whole task. The shared pointers are taken by value and live in the
// coroutine frame.
boost::asio::awaitable<void> run_startup_task(operations::ServicesHandle services, platform::TaskPool& pool,
                                              std::shared_ptr<StartupBlock> block) {
    // A silent block stands in for none: its callback is empty, so the servers can report without
    // checking for null.
    if (!block) block = std::make_shared<StartupBlock>(nullptr, true);
    // Spawned ahead of the poison check, so MCP is dealt with even when this task returns early.
    pool.spawn(start_mcp_server(services, block));

    if (services->state_poisoned()) {
        log::error(kControlTarget, "AppState lock poisoned, control transports not starting: {}",
                   util::kPoisonedLockText);
        // Both doors get their line here because neither start function will run.
        block->failed(Door::Rest, kPoisonedStateReason);
        block->failed(Door::Osc, kPoisonedStateReason);
        co_return;
    }
    project::SharedControlConfig control_config = services->control_config;
    project::ControlConfig settings;
    {
        auto locked = control_config->lock();
        if (!locked) panic_here("control config mutex poisoned");
        // A full copy, so the mutex is free again while the servers start.
        settings = **locked;
    }

    // REST and OSC act through the same control actions.
    auto remote = std::make_shared<control::ServicesRemoteControl>(services);
    if (settings.rest.enabled) {
        // The REST settings go in by value: the spawned coroutine can outlive this frame and its
        // `settings`.
        pool.spawn(start_rest_server(remote, services, settings.rest, block));
    } else {
        log::info(kControlTarget, "REST control API disabled via settings, not starting");
        block->off(Door::Rest);
    }

    if (settings.osc.enabled) {
        start_osc_server(remote, *services, settings.osc, block);
    } else {
        log::info(kControlTarget, "OSC control server disabled via settings, not starting");
        block->off(Door::Osc);
    }
}

}  // namespace glowmere::app
