#pragma once

// The MCP server: the transport under /mcp behind the Host guard and the
// bearer check, bound to 127.0.0.1 only and serving on the async task pool
// until it is stopped. Log lines carry the target "mcp".

#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mcp/mcp_transport.hpp"
#include "platform/http/server.hpp"
#include "platform/http/serving.hpp"

namespace glowmere::mcp {

// Every request: Host guard, then bearer check, then "/mcp", "/mcp/" and
// "/mcp/<more>" to the transport, anything else 404.
platform::http::Handler make_mcp_handler(std::shared_ptr<McpTransport> transport, project::SharedMcpConfig config);

// What of that can be decided from the head alone, run by the server before
// any body byte is read: the Host guard, the bearer check and, for the MCP
// paths, the transport's Host and Origin checks. None when it may go on.
platform::http::HeadCheck make_mcp_head_check(project::SharedMcpConfig config);

// The only address the server listens on.
inline constexpr std::string_view kMcpBindHost = "127.0.0.1";

class McpServer {
public:
    using BindFailed = std::function<void(const std::string& reason)>;

    // Binds 127.0.0.1:<port> and logs "MCP server started on
    // http://127.0.0.1:<port>/mcp (auth: password|none)", then serves; a
    // serving failure is logged "MCP server error: <reason>". None, after
    // "MCP server failed to bind port <port>: <reason>", when it cannot bind.
    // A poisoned settings lock ends the task with "MCP config mutex poisoned".
    static boost::asio::awaitable<std::shared_ptr<McpServer>> start(boost::asio::any_io_executor executor,
                                                                    operations::ServicesHandle services,
                                                                    std::uint16_t port, TransportOptions options = {});
    // The same; `bind_failed` also gets the reason when it cannot bind.
    static boost::asio::awaitable<std::shared_ptr<McpServer>> start(boost::asio::any_io_executor executor,
                                                                    operations::ServicesHandle services,
                                                                    std::uint16_t port, TransportOptions options,
                                                                    BindFailed bind_failed);

    std::uint16_t port() const { return serving_.port(); }
    McpTransport& transport() { return *transport_; }

    // Closes the listener, every connection and event stream, and waits (at
    // most five seconds) until serving has ended. Not from a pool thread.
    void stop() { serving_.stop(); }

private:
    McpServer(std::shared_ptr<McpTransport> transport, platform::http::Serving serving)
        : transport_(std::move(transport)), serving_(std::move(serving)) {}

    std::shared_ptr<McpTransport> transport_;
    platform::http::Serving serving_;
};

}  // namespace glowmere::mcp
