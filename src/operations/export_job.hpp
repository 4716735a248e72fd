#pragma once

// An export run on a thread of its own, for front doors that answer
// asynchronously: the awaiting task is suspended (no pool thread is held for
// the minutes a long export can take) and every other command goes on being
// answered meanwhile.

#include <boost/asio/awaitable.hpp>

#include "operations/export_operations.hpp"

namespace glowmere::operations {

boost::asio::awaitable<OpResult<exports::ExportStats>> run_export_job(ServicesHandle services, ExportRequest request);

}  // namespace glowmere::operations
