/*
 * Runs prepare_effect_async to its end on a local io_context and checks what comes of a script
 * that works, one that does not compile and one that never returns. The same scripts are tried
 * with and without a render loop, which shows the order of the two checks.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "effects/scripted_effect_definition.hpp"
#include "engine/render_queue.hpp"
#include "operations/effect_operations.hpp"
#include "support/services_with_render.hpp"

using namespace glowmere;
using namespace glowmere::operations;
using glowmere::testing::services_with_render;
namespace asio = boost::asio;

namespace {

OpResult<effects::EffectInstancePtr> prepare(ServicesHandle services, std::string source) {
    auto definition = effects::scripted_effect_definition({"S", "T", "D", {}}, std::move(source), {});
    asio::io_context io;
    auto future = asio::co_spawn(
        io,
        [](ServicesHandle s,
           effects::EffectDefinition d) -> asio::awaitable<std::optional<OpResult<effects::EffectInstancePtr>>> {
            // An asio awaitable can only be moved, and its body starts no earlier than the
            // co_await, hence the second move.
            auto preparing = prepare_effect_async(std::move(s), std::move(d));
            co_return co_await std::move(preparing);
        }(std::move(services), std::move(definition)),
        asio::use_future);
    io.run();
    return std::move(*future.get());
}

}  // namespace

TEST(PrepareEffectAsync, SameOutcomesAsTheSynchronousForm) {
    // Nothing reads this queue; the receiver is only held so that the link has a live queue behind
    // it.
    auto [sender, receiver] = engine::make_render_queue();
    auto services = services_with_render(RenderLink(sender));
    auto made = prepare(services, "function render() end");
    ASSERT_TRUE(made.ok());
    EXPECT_EQ((*made)->definition().metadata.name, "S");

    // The open parenthesis stops the script at compilation, before render could be called.
    auto broken = prepare(services, "function render(");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind, ErrorKind::EffectFailed);
    EXPECT_TRUE(broken.error().detail.starts_with("Lua-Kompilierungsfehler: ")) << broken.error().detail;

    // The script runs (and is judged) before the render loop is looked for.
    auto none = make_services(ServicesInit{});
    EXPECT_EQ(prepare(none, "function render(").error().kind, ErrorKind::EffectFailed);
    EXPECT_EQ(prepare(none, "function render() end").error().kind, ErrorKind::RenderLoopMissing);

    // The first-frame trial runs on the pool as well.
    auto runaway = prepare(services, "function render() while true do end end");
    // render never returns here, so getting a result at all shows that the trial cuts the script
    // off. The text differs from that of a compile error.
    ASSERT_FALSE(runaway.ok());
    EXPECT_EQ(runaway.error().kind, ErrorKind::EffectFailed);
    EXPECT_TRUE(runaway.error().detail.starts_with("Lua script refused: ")) << runaway.error().detail;
}
