#pragma once

// Calls a tool through its route, as the server does, against services whose
// render queue the test reads (QueueEnv) or a real render loop (LoopEnv).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "effects/builtin/register_builtin_effects.hpp"
#include "engine/render_loop.hpp"
#include "engine/render_queue.hpp"
#include "json/reader.hpp"
#include "mcp/tool_catalogue.hpp"
#include "support/recording_shell.hpp"
#include "support/unbuilt_tool.hpp"

namespace glowmere::testing {

inline mcp::ToolOutcome call_tool(const std::string& tool, const std::optional<std::string>& arguments,
                                  mcp::ToolEnv env) {
    const mcp::ToolRoute* route = mcp::find_tool(tool);
    if (route == nullptr) {
        ADD_FAILURE() << "no tool " << tool;
        return mcp::tool_not_built(tool);
    }
    std::optional<json::Value> args;
    if (arguments) {
        auto parsed = json::parse(*arguments);
        if (!parsed) ADD_FAILURE() << "bad test arguments " << *arguments;
        args = std::move(parsed).value();
    }
    boost::asio::io_context io;
    // use_future needs a default-constructible result.
    auto outcome = boost::asio::co_spawn(
        io,
        [](const mcp::ToolRoute* r, mcp::ToolEnv e,
           const json::Value* a) -> boost::asio::awaitable<std::optional<mcp::ToolOutcome>> {
            auto calling = r->call(std::move(e), a);
            co_return co_await std::move(calling);
        }(route, std::move(env), args ? &*args : nullptr),
        boost::asio::use_future);
    io.run();
    return std::move(*outcome.get());
}

// `events`: where the operations announce their changes.
inline operations::ServicesHandle services_with(operations::RenderLink link,
                                                std::shared_ptr<platform::Shell> events = nullptr) {
    operations::ServicesInit init;
    init.render = std::move(link);
    init.events = std::move(events);
    effects::register_builtin_effects(init.effect_registry);
    return operations::make_services(std::move(init));
}

// The render queue is read by the test: what a tool sent is there to inspect.
struct QueueEnv {
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    std::optional<engine::RenderReceiver> receiver;
    mcp::ToolEnv env;

    explicit QueueEnv(std::size_t capacity = engine::kRenderQueueCapacity) {
        auto [sender, rx] = engine::make_render_queue(capacity);
        receiver.emplace(std::move(rx));
        env = mcp::ToolEnv{services_with(operations::RenderLink(std::move(sender)), shell)};
    }
    // No render loop was ever started.
    static QueueEnv without_render_loop() {
        QueueEnv q;
        q.receiver.reset();
        q.env.services = services_with({}, q.shell);
        return q;
    }

    mcp::ToolOutcome call(const std::string& tool, const std::optional<std::string>& arguments = std::nullopt) {
        return call_tool(tool, arguments, env);
    }
    // Everything sent so far, in order.
    std::vector<engine::RenderCommand> sent() {
        std::vector<engine::RenderCommand> out;
        if (!receiver) return out;
        while (auto received = engine::try_recv_render_command(*receiver).message) out.push_back(std::move(*received));
        return out;
    }
};

// A real render loop on its own thread (no outputs until a tool applies some).
struct LoopEnv {
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    engine::RenderLoopHandle handle;
    mcp::ToolEnv env;

    LoopEnv() {
        auto started = engine::start_render_loop({shell, nullptr, nullptr, nullptr});
        handle = std::move(started).value();
        env = mcp::ToolEnv{services_with(operations::RenderLink(handle.sender), shell)};
    }
    ~LoopEnv() {
        (void)engine::try_send_render_command(handle.sender, engine::Shutdown{});
        handle.thread.join();
    }

    mcp::ToolOutcome call(const std::string& tool, const std::optional<std::string>& arguments = std::nullopt) {
        return call_tool(tool, arguments, env);
    }
};

// The reply text of a call that must succeed.
inline std::string ok_text(const mcp::ToolOutcome& outcome) {
    if (!outcome.ok()) {
        ADD_FAILURE() << "tool failed: " << outcome.error().code << " " << outcome.error().message;
        return {};
    }
    return *outcome;
}

}  // namespace glowmere::testing
