#pragma once

// The start-up task: once per run, after set-up, it starts the optional
// servers according to their settings (MCP, then REST and OSC) and reports
// each to the start-up block. Changed settings take effect at the next start.

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/startup_block.hpp"
#include "operations/services.hpp"
#include "platform/task_pool.hpp"

namespace glowmere::app {

// Runs on the async task pool; `pool` carries the server tasks it starts.
// Each door's outcome goes to `block` as soon as it is known.
boost::asio::awaitable<void> run_startup_task(operations::ServicesHandle services, platform::TaskPool& pool,
                                              std::shared_ptr<StartupBlock> block);
// Without a start-up block (tests).
boost::asio::awaitable<void> run_startup_task(operations::ServicesHandle services, platform::TaskPool& pool);

}  // namespace glowmere::app
