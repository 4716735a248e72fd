/*
 * Runs MCP tools through their catalogue routes and checks what the frame around them answers: bad
 * or absent arguments, failed operations and tools that take no arguments. The call helper finds
 * the route, parses the argument text and drives the route's coroutine on an io_context of its
 * own, so a test sees a finished outcome. The environment comes from env_with, which builds fresh
 * services around a render link.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/detached.hpp>

#include "json/reader.hpp"
#include "mcp/tool_catalogue.hpp"
#include "mcp/tool_frame.hpp"
#include "support/unbuilt_tool.hpp"

namespace glowmere::mcp {
namespace {

ToolEnv env_with(operations::RenderLink link) {
    operations::ServicesInit init;
    init.render = std::move(link);
    return ToolEnv{operations::make_services(std::move(init))};
}

// The tool has to be in the catalogue and the text has to be valid JSON, as both results are
// dereferenced directly. Without a text the route gets a null pointer, which is how a call without
// arguments looks to it.
ToolOutcome call(const std::string& tool, const std::optional<std::string>& arguments, ToolEnv env) {
    const ToolRoute* route = find_tool(tool);
    EXPECT_NE(route, nullptr);
    std::optional<json::Value> args;
    if (arguments) args = *json::parse(*arguments);
    boost::asio::io_context io;
    std::optional<ToolOutcome> outcome;
    // The lambda is a named local because its coroutine reads the captures through it; a temporary
    // would be gone before io.run() resumes the body.
    auto running = [&]() -> boost::asio::awaitable<void> {
        auto pending = route->call(std::move(env), args ? &*args : nullptr);
        outcome.emplace(co_await std::move(pending));
    };
    boost::asio::co_spawn(io, running(), boost::asio::detached);
    io.run();
    return std::move(*outcome);
}

TEST(ToolFrame, ArgumentsThatDoNotFitAreInvalidParams) {
    // 70000 is above 65535, the largest 16-bit port. The text does not say which field failed.
    auto outcome = call("add_device", R"({"name": "A", "ip": "x", "port": 70000})", env_with({}));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), (ToolError{-32602,
                                          "failed to deserialize parameters: data did not match any variant "
                                          "of untagged enum StringOrNum"}));
    // Sending no arguments at all is reported as the first required field missing.
    auto missing = call("start_effect", std::nullopt, env_with({}));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), (ToolError{-32602, "failed to deserialize parameters: missing field `effect_id`"}));
}

TEST(ToolFrame, CommonFailureTexts) {
    using operations::ErrorKind;
    using operations::operation_error;
    // Failures of an operation carry -32603 (internal error), while arguments that cannot be read
    // carry -32602 (invalid params).
    EXPECT_EQ(common_tool_error(operation_error(ErrorKind::StatePoisoned)),
              (ToolError{-32603, "Mutex poisoned: poisoned lock: another task failed inside"}));
    EXPECT_EQ(common_tool_error(operation_error(ErrorKind::RenderLoopMissing)),
              (ToolError{-32603, "Render loop not started"}));
    EXPECT_EQ(common_tool_error(operation_error(ErrorKind::QueueFull)),
              (ToolError{-32603, "Send failed: no available capacity"}));
    EXPECT_EQ(common_tool_error(operation_error(ErrorKind::QueueClosed)),
              (ToolError{-32603, "Send failed: channel closed"}));
    EXPECT_EQ(deserialize_error_result("x").error(), (ToolError{-32602, "failed to deserialize parameters: x"}));
    EXPECT_EQ(*text_tool_result("done"), "done");
}

}  // namespace
}  // namespace glowmere::mcp

namespace glowmere::mcp {
namespace {

TEST(ToolFrame, ToolsWithoutArgumentsIgnoreWhatWasSent) {
    const ToolOutcome plain = call("list_effects", std::nullopt, env_with({}));
    ASSERT_TRUE(plain.ok()) << plain.error().message;
    // Even values that are not objects must give the same outcome as sending nothing.
    for (const char* args : {R"({"x": 1})", "[1]", "\"text\"", "{}"}) {
        auto outcome = call("list_effects", std::string(args), env_with({}));
        ASSERT_TRUE(outcome.ok()) << args;
        EXPECT_EQ(*outcome, *plain) << args;
    }
}

TEST(ToolFrame, UnbuiltBodyAnswersSo) {
    EXPECT_EQ(tool_not_built("add_marker").error(),
              (ToolError{-32603, "Tool `add_marker` is not available in this build yet"}));
}

}  // namespace
}  // namespace glowmere::mcp
