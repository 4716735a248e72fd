/*
 * Checks how JSON-RPC text becomes a message and how replies become text again. read_rpc_message
 * yields either a variant holding a request, a notification or a client response, or an error with
 * a code and a message. The writing tests take the id out of a parsed request and hand it to the
 * reply functions, which covers its path from input to output.
 */
#include <gtest/gtest.h>

#include "mcp/jsonrpc_message.hpp"

namespace glowmere::mcp {
namespace {

TEST(JsonRpcMessage, Kinds) {
    auto request = read_rpc_message(R"({"jsonrpc":"2.0","id":7,"method":"tools/list","params":{"cursor":"x"}})");
    ASSERT_TRUE(request.ok());
    const auto& r = std::get<RpcRequest>(*request);
    EXPECT_EQ(r.method, "tools/list");
    EXPECT_EQ(r.id.as_u64(), 7u);
    ASSERT_TRUE(r.params);
    EXPECT_FALSE(is_initialize(*request));

    auto init = read_rpc_message(R"({"jsonrpc":"2.0","id":"a","method":"initialize"})");
    ASSERT_TRUE(init.ok());
    EXPECT_TRUE(is_initialize(*init));
    EXPECT_FALSE(std::get<RpcRequest>(*init).params);

    auto note = read_rpc_message(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    ASSERT_TRUE(note.ok());
    EXPECT_EQ(std::get<RpcNotification>(*note).method, "notifications/initialized");
    EXPECT_FALSE(is_initialize(*note));

    // An id with a result and no method is read as the client's own answer, so it must not end up
    // as a request.
    auto response = read_rpc_message(R"({"jsonrpc":"2.0","id":1,"result":{}})");
    ASSERT_TRUE(response.ok());
    EXPECT_TRUE(std::holds_alternative<RpcClientResponse>(*response));
}

TEST(JsonRpcMessage, Refusals) {
    // Text that is not one complete JSON value gives -32700, and that includes extra text after a
    // closed object. Valid JSON of the wrong shape gives -32600: a batch array, a missing version,
    // a fractional or null id, or params given as an array.
    const std::pair<std::string, std::int32_t> cases[] = {
        {"", -32700},
        {"{", -32700},
        {R"({"jsonrpc":"2.0","id":1,"method":"ping"} x)", -32700},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", -32600},
        {R"("ping")", -32600},
        {R"({"id":1,"method":"ping"})", -32600},
        {R"({"jsonrpc":"1.0","id":1,"method":"ping"})", -32600},
        {R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", -32600},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", -32600},
        {R"({"jsonrpc":"2.0","id":{},"method":"ping"})", -32600},
        {R"({"jsonrpc":"2.0","id":1,"method":5})", -32600},
        {R"({"jsonrpc":"2.0","id":1,"method":"ping","params":[1]})", -32600},
        {R"({"jsonrpc":"2.0","id":1})", -32600},
    };
    for (const auto& [body, code] : cases) {
        auto read = read_rpc_message(body);
        ASSERT_FALSE(read.ok()) << body;
        EXPECT_EQ(read.error().code, code) << body;
    }
    EXPECT_EQ(read_rpc_message("").error().message, "Parse error: EOF while parsing a value at line 1 column 0");
}

TEST(JsonRpcMessage, Writing) {
    auto request = read_rpc_message(R"({"jsonrpc":"2.0","id":"abc","method":"ping"})");
    // This reference points into the parsed message, so request has to outlive its uses below.
    const auto& id = std::get<RpcRequest>(*request).id;
    EXPECT_EQ(rpc_result_text(id, "{}"), R"({"jsonrpc":"2.0","id":"abc","result":{}})");
    EXPECT_EQ(rpc_error_text(id, -32601, "a/\"b\""),
              R"({"jsonrpc":"2.0","id":"abc","error":{"code":-32601,"message":"a/\"b\""}})");
    EXPECT_EQ(rpc_error_text(json::Value::null(), -32700, "x"),
              R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"x"}})");
    // This id is 2^64 - 1. It fits neither a signed 64-bit integer nor a double exactly, so a
    // detour through either would change the digits echoed back.
    auto big = read_rpc_message(R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"ping"})");
    EXPECT_EQ(rpc_result_text(std::get<RpcRequest>(*big).id, "{}"),
              R"({"jsonrpc":"2.0","id":18446744073709551615,"result":{}})");
}

}  // namespace
}  // namespace glowmere::mcp
