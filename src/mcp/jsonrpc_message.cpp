/*
 * Sorts a posted body into one of the message kinds and builds the answer texts by hand.
 * read_rpc_message checks in stages, from JSON syntax to the object, its version, id and method,
 * and the first failure decides the code and text returned. rpc_result_text and rpc_error_text
 * then wrap an answer around the id they are given.
 */
#include "mcp/jsonrpc_message.hpp"

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace glowmere::mcp {
namespace {

// Walks all members without stopping at a match, which is what lets the last of repeated keys win;
// nullptr when the key is absent.
const json::Value* last_member(const json::Value& object, std::string_view key) {
    const json::Value* found = nullptr;
    for (const json::Member& m : object.members())
        if (m.key == key) found = &m.value;
    return found;
}

util::ErrValue<RpcReadError> invalid(std::string message) {
    return util::Err(RpcReadError{kInvalidRequest, "Invalid Request: " + std::move(message)});
}

}  // namespace

util::Result<RpcMessage, RpcReadError> read_rpc_message(std::string_view body) {
    auto tree = json::parse(body);
    if (!tree) return util::Err(RpcReadError{kParseError, "Parse error: " + tree.error().to_string()});
    if (tree->is_array()) return invalid("batches are not supported");
    if (!tree->is_object()) return invalid("a message is a JSON object");

    const json::Value* version = last_member(*tree, "jsonrpc");
    if (version == nullptr || !version->is_string() || version->as_string() != "2.0")
        return invalid("\"jsonrpc\" must be \"2.0\"");

    const json::Value* id = last_member(*tree, "id");
    // An id of null is refused here too, while a missing id passes and, with a method, marks a
    // notification.
    if (id != nullptr && !id->is_string() && !(id->is_integer()))
        return invalid("\"id\" must be a string or an integer");

    const json::Value* method = last_member(*tree, "method");
    if (method != nullptr) {
        if (!method->is_string()) return invalid("\"method\" must be a string");
        const json::Value* params = last_member(*tree, "params");
        if (params != nullptr && !params->is_null() && !params->is_object())
            return invalid("\"params\" must be an object");
        // params have been checked by now but are not kept for a notification.
        if (id == nullptr) return RpcMessage(RpcNotification{std::string(method->as_string())});
        RpcRequest request{*id, std::string(method->as_string()), std::nullopt};
        if (params != nullptr && !params->is_null()) request.params = *params;
        return RpcMessage(std::move(request));
    }
    if (id != nullptr && (last_member(*tree, "result") != nullptr || last_member(*tree, "error") != nullptr))
        return RpcMessage(RpcClientResponse{});
    return invalid("neither a request, a notification nor a response");
}

bool is_initialize(const RpcMessage& message) {
    const auto* request = std::get_if<RpcRequest>(&message);
    return request != nullptr && request->method == "initialize";
}

std::string rpc_result_text(const json::Value& id, std::string_view result_json) {
    std::string out = R"({"jsonrpc":"2.0","id":)";
    out += json::to_text(id, json::Layout::Compact);
    out += R"(,"result":)";
    // Spliced in unescaped, so the caller must pass complete, valid JSON.
    out += result_json;
    out += '}';
    return out;
}

std::string rpc_error_text(const json::Value& id, std::int32_t code, std::string_view message) {
    std::string out = R"({"jsonrpc":"2.0","id":)";
    out += json::to_text(id, json::Layout::Compact);
    out += R"(,"error":{"code":)";
    out += std::to_string(code);
    out += R"(,"message":)";
    // The message is plain text, unlike result_json above, so it is quoted and escaped here.
    json::append_quoted(out, message);
    out += "}}";
    return out;
}

}  // namespace glowmere::mcp
