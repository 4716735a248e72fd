/*
 * Turns one parsed JSON-RPC request into the text of its response. answer_request picks the branch
 * by method name; initialize also stores what the client said about itself in the session, and
 * tools/call goes through call_tool, which checks the parameters, looks up the route and awaits
 * its handler. A tool's failure, returned or thrown, becomes a JSON-RPC error with the request's
 * id, while its text is wrapped as a content item.
 */
#include "mcp/request_dispatch.hpp"

#include <exception>
#include <optional>
#include <stdexcept>

#include "json/writer.hpp"
#include "mcp/server_info.hpp"
#include "mcp/tool_catalogue.hpp"

namespace glowmere::mcp {
namespace {

// The message of a tool body that failed with something other than an exception.
constexpr std::string_view kUnknownToolFailure = "unknown error";

// The scan runs to the end so that the last of repeated keys wins: "name":"a" followed by
// "name":"b" gives "b". The pointer leads into the request, which must outlive it; null means no
// params or no such key.
const json::Value* param(const RpcRequest& request, std::string_view key) {
    if (!request.params) return nullptr;
    const json::Value* found = nullptr;
    for (const json::Member& m : request.params->members())
        if (m.key == key) found = &m.value;
    return found;
}

// A missing or non-string value becomes an empty string, so initialize accepts a client that
// leaves out its details.
std::string text_param(const json::Value* v) {
    return (v != nullptr && v->is_string()) ? std::string(v->as_string()) : std::string();
}

std::string initialize(McpSession& session, const RpcRequest& request) {
    PeerInfo peer;
    peer.protocol_version = text_param(param(request, "protocolVersion"));
    if (const json::Value* caps = param(request, "capabilities")) peer.capabilities = *caps;
    if (const json::Value* client = param(request, "clientInfo"); client != nullptr && client->is_object()) {
        peer.client_name = text_param(client->find("name"));
        peer.client_version = text_param(client->find("version"));
    }
    // Copied because peer is moved into the session below, and the answer still needs the version
    // afterwards.
    const std::string requested = peer.protocol_version;
    {
        // The inner scope releases the lock before the answer is built.
        auto locked = session.peer().lock();
        if (!locked) throw std::runtime_error("peer info lock poisoned");
        **locked = std::move(peer);
    }
    return rpc_result_text(request.id, initialize_result_json(requested));
}

// append_quoted supplies the quotes around the reply, which the literals leave out. isError is
// fixed to false because failed calls are answered as JSON-RPC errors instead.
std::string tool_result_json(const std::string& reply) {
    std::string out = R"({"content":[{"type":"text","text":)";
    json::append_quoted(out, reply);
    out += R"(}],"isError":false})";
    return out;
}

boost::asio::awaitable<std::string> call_tool(ToolEnv env, const RpcRequest& request) {
    const json::Value* name = param(request, "name");
    if (name == nullptr || !name->is_string())
        co_return rpc_error_text(request.id, kInvalidParams, "Invalid params: `name` must be a string");
    const json::Value* arguments = param(request, "arguments");
    if (arguments != nullptr && !arguments->is_null() && !arguments->is_object())
        co_return rpc_error_text(request.id, kInvalidParams, "Invalid params: `arguments` must be an object");
    // Handlers thus see one form of absent arguments, a null pointer, whether the key was missing
    // or held JSON null.
    if (arguments != nullptr && arguments->is_null()) arguments = nullptr;

    const ToolRoute* route = find_tool(name->as_string());
    const json::Value* task = param(request, "task");
    // Tested before the unknown-tool answer, so a task for an unknown tool gets kInternalError and
    // not "tool not found".
    if (task != nullptr && !task->is_null()) {
        if (route != nullptr)
            co_return rpc_error_text(request.id, kInvalidParams, "Tool does not support task-based invocation");
        co_return rpc_error_text(request.id, kInternalError, "Task processing not implemented");
    }
    if (route == nullptr) co_return rpc_error_text(request.id, kInvalidParams, "tool not found");

    std::optional<ToolOutcome> finished;
    try {
        // The call itself sits inside the try as well, so an exception thrown before there is
        // anything to await is also caught.
        auto running = route->call(std::move(env), arguments);
        ToolOutcome result = co_await std::move(running);
        finished.emplace(std::move(result));
    } catch (const std::exception& e) {
        // A body that fails unexpectedly is an internal error of this call,
        // answered on the session like any other; the server goes on.
        finished.emplace(tool_error(kInternalError, e.what()));
    } catch (...) {
        finished.emplace(tool_error(kInternalError, std::string(kUnknownToolFailure)));
    }
    const ToolOutcome& outcome = *finished;
    if (!outcome) co_return rpc_error_text(request.id, outcome.error().code, outcome.error().message);
    co_return rpc_result_text(request.id, tool_result_json(*outcome));
}

}  // namespace

// The session and request are held by value in this coroutine's frame, which keeps them alive
// while call_tool, working on a reference to the request, is suspended.
boost::asio::awaitable<std::string> answer_request(ToolEnv env, std::shared_ptr<McpSession> session,
                                                   RpcRequest request) {
    const std::string& method = request.method;
    if (method == "initialize") co_return initialize(*session, request);
    if (method == "ping") co_return rpc_result_text(request.id, "{}");
    if (method == "tools/list") co_return rpc_result_text(request.id, R"({"tools":)" + tools_list_json() + "}");
    if (method == "tools/call") {
        auto calling = call_tool(std::move(env), request);
        co_return co_await std::move(calling);
    }
    if (method == "completion/complete") co_return rpc_result_text(request.id, R"({"completion":{"values":[]}})");
    if (method == "prompts/list") co_return rpc_result_text(request.id, R"({"prompts":[]})");
    if (method == "resources/list") co_return rpc_result_text(request.id, R"({"resources":[]})");
    if (method == "resources/templates/list") co_return rpc_result_text(request.id, R"({"resourceTemplates":[]})");
    co_return rpc_error_text(request.id, kMethodNotFound, method);
}

}  // namespace glowmere::mcp
