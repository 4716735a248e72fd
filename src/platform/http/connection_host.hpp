#pragma once

// What a connection sees of the server that accepted it: the options, the
// request handler, the budget its large bodies share, and the table it
// leaves when its socket is closed. A connection holds its server alive
// through this.

#include "platform/http/body_budget.hpp"
#include "platform/http/connection_table.hpp"
#include "platform/http/message.hpp"
#include "platform/http/server_options.hpp"

namespace glowmere::platform::http {

class ConnectionHost {
public:
    virtual ~ConnectionHost() = default;
    virtual const ServerOptions& options() const = 0;
    virtual const Handler& handler() const = 0;
    virtual BodyBudget& body_budget() = 0;
    // A body must wait for room in the budget (the server logs it once per burst).
    virtual void bodies_at_limit() = 0;
    virtual void forget(const TrackedConnection* connection) = 0;
};

}  // namespace glowmere::platform::http
