/*
 * Puts the MCP transport behind an HTTP server and starts it. The Host guard and bearer check are
 * applied twice, by the head check before the body is read and by the handler afterwards, and both
 * share one config. start builds the transport and handler, binds, reads whether a password is
 * set, logs and only then begins serving. A failed bind yields a null pointer, while a lock
 * failure throws.
 */
#include "mcp/mcp_server.hpp"

#include <stdexcept>

#include "mcp/request_guards.hpp"
#include "util/log.hpp"

namespace glowmere::mcp {
namespace http = platform::http;

namespace {

constexpr std::string_view kTarget = "mcp";
constexpr std::string_view kName = "MCP server";

// The slash in the prefix test keeps a path such as /mcpx out.
bool is_mcp_path(std::string_view path) { return path == "/mcp" || path.starts_with("/mcp/"); }

}  // namespace

http::HeadCheck make_mcp_head_check(project::SharedMcpConfig config) {
    return [config = std::move(config)](const http::Request& request) -> std::optional<http::Response> {
        if (auto refused = mcp_host_guard(request)) return refused;
        if (auto refused = mcp_bearer_auth(config, request)) return refused;
        // Other paths pass here and get their 404 from the handler.
        if (!is_mcp_path(http::split_target(request.target()).path)) return std::nullopt;
        if (auto refused = check_transport_host(request)) return refused;
        return check_origin(request);
    };
}

http::Handler make_mcp_handler(std::shared_ptr<McpTransport> transport, project::SharedMcpConfig config) {
    return [transport = std::move(transport),
            config = std::move(config)](const http::Request& request) -> boost::asio::awaitable<http::Reply> {
        // The guards run before the path test, so a refused caller gets the refusal even on an
        // unknown path. The closure must outlive the coroutine, since its captures live in the
        // closure and not in the coroutine frame.
        if (auto refused = mcp_host_guard(request)) co_return std::move(*refused);
        if (auto refused = mcp_bearer_auth(config, request)) co_return std::move(*refused);
        if (!is_mcp_path(http::split_target(request.target()).path))
            co_return http::make_response(http::Status::not_found, {});
        auto handling = transport->handle(request);
        co_return co_await std::move(handling);
    };
}

boost::asio::awaitable<std::shared_ptr<McpServer>> McpServer::start(boost::asio::any_io_executor executor,
                                                                    operations::ServicesHandle services,
                                                                    std::uint16_t port, TransportOptions options) {
    return start(std::move(executor), std::move(services), port, options, nullptr);
}

boost::asio::awaitable<std::shared_ptr<McpServer>> McpServer::start(boost::asio::any_io_executor executor,
                                                                    operations::ServicesHandle services,
                                                                    std::uint16_t port, TransportOptions options,
                                                                    BindFailed bind_failed) {
    // Copied out before services is moved into the transport on the next line.
    project::SharedMcpConfig config = services->mcp_config;
    auto transport = std::make_shared<McpTransport>(ToolEnv{std::move(services)}, options);
    auto handler = make_mcp_handler(transport, config);

    // Loopback only: the server is never reachable from another host.
    std::string address = std::string(kMcpBindHost) + ":" + std::to_string(port);
    http::ServerOptions server_options;
    server_options.head_check = make_mcp_head_check(config);
    server_options.name = std::string(kName);
    server_options.log_target = std::string(kTarget);
    auto binding = http::Server::bind(executor, std::move(address), std::move(handler), std::move(server_options));
    auto bound = co_await std::move(binding);
    if (!bound) {
        log::error(kTarget, "MCP server failed to bind port {}: {}", port, bound.error());
        // The shorter overload passes nullptr, and calling an empty std::function would throw.
        if (bind_failed) bind_failed(bound.error());
        co_return nullptr;
    }

    // The server is already bound here, so it is stopped before the throw. The block drops the
    // lock result before logging and serving.
    bool password_set = false;
    {
        auto locked = config->lock();
        if (!locked) {
            (*bound)->stop();
            throw std::runtime_error("MCP config mutex poisoned");
        }
        password_set = !(*locked)->password_hash.empty();
    }
    log::info(kTarget, "MCP server started on http://127.0.0.1:{}/mcp (auth: {})", port,
              password_set ? "password" : "none");

    // The constructor is private, so make_shared cannot be used. The handler holds its own
    // reference to the transport, which this move leaves intact.
    co_return std::shared_ptr<McpServer>(new McpServer(
        std::move(transport), http::Serving::start(executor, *bound, std::string(kName), std::string(kTarget))));
}

}  // namespace glowmere::mcp
