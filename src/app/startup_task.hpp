#pragma once

// The start-up task: once per run, after set-up, it starts the optional
// servers according to their settings (MCP, then REST and OSC). Changed
// settings take effect at the next start.

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "operations/services.hpp"
#include "platform/task_pool.hpp"

namespace glowmere::app {

// Runs on the async task pool; `pool` carries the server tasks it starts.
boost::asio::awaitable<void> run_startup_task(operations::ServicesHandle services, platform::TaskPool& pool);

}  // namespace glowmere::app
