// The render thread allocates nothing in a steady frame: two seconds of the
// real loop (fake clock), a built-in effect over 10,200 LEDs (rendered in
// ranges on the worker pool) mapped into 60 Art-Net universes and sent to a
// loopback receiver, and the "render-stats" event of each second written as a
// line by the program's own shell and line writer.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/builtin_effect_instance.hpp"
#include "engine/render_loop.hpp"
#include "platform/headless_shell.hpp"
#include "platform/line_writer.hpp"
#include "support/allocation_counter.hpp"
#include "support/fake_clock.hpp"
#include "support/udp_receiver.hpp"

namespace glowmere::engine {
namespace {

constexpr std::size_t kLedsPerUniverse = 170;
constexpr std::size_t kUniverses = 60;

effects::EffectInstancePtr builtin(std::string_view id) {
    for (const auto& entry : effects::builtin_effects())
        if (entry.id == id)
            return std::make_unique<effects::BuiltinEffectInstance>(effects::EffectDefinition{}, entry.make());
    return nullptr;
}

OutputConfig universes_to(const std::string& target) {
    OutputConfig config;
    for (std::size_t u = 0; u < kUniverses; ++u) {
        PlannedArtNetUniverse route;
        route.target = target;
        route.universe = static_cast<std::uint16_t>(u + 1);
        FixtureSlice slice;
        slice.mapper = create_fixture_mapper(engine::LedType::RGB, 0);
        slice.pixel_start = u * kLedsPerUniverse;
        slice.pixel_count = kLedsPerUniverse;
        slice.color_order = {1, 0, 2};
        route.slices.push_back(std::move(slice));
        config.outputs.push_back(std::move(route));
    }
    config.led_count = kUniverses * kLedsPerUniverse;
    return config;
}

TEST(RenderLoopAllocations, TwoSecondsOfFramesWithTheirStatsEventsAllocateNothing) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);  // a few lines: the pipe holds them all
    auto writer = std::make_shared<platform::LineWriter>(pipe_fds[1]);
    auto shell = std::make_shared<platform::HeadlessShell>(writer);
    auto clock = std::make_shared<platform::FakeClock>();
    auto [sender, receiver] = make_render_queue();
    RenderLoop loop(std::move(receiver), RenderLoopOptions{shell, clock, nullptr, nullptr});
    glowmere::testing::UdpReceiver artnet;
    std::string output;

    ASSERT_TRUE(try_send_render_command(sender, ApplyDeviceConfig{universes_to(artnet.target())}).sent());
    ASSERT_TRUE(try_send_render_command(
                    sender, StartEffect{"slot-1", "regenbogen", std::nullopt, builtin("regenbogen"), {}, {}})
                    .sent());
    // The fake clock runs a second of frames in a few milliseconds; in real
    // time the writer has that second to write a stats line and hand its
    // buffer back before the next. Each frame waits for it as real time
    // would: otherwise a loaded machine that does not schedule the writer
    // between two stats lines sends the second into a slot whose line never
    // had a capacity, and it grows (allocates) there.
    const auto frame = [&] {
        const bool ran = loop.run_frame();
        EXPECT_TRUE(writer->flush());
        return ran;
    };
    // Warm: the first frames size the caches, and the first stats events give
    // the writer's recycled lines their capacity.
    for (int i = 0; i < 150; ++i) ASSERT_TRUE(frame());

    const auto stats_lines = [&] {
        EXPECT_TRUE(writer->flush());
        ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof(buffer))) > 0;)
            output.append(buffer, static_cast<std::size_t>(n));
        std::size_t count = 0;
        for (std::size_t at = 0; (at = output.find("\"render-stats\"", at)) != std::string::npos; ++at) ++count;
        return count;
    };
    const std::size_t stats_before = stats_lines();

    const long before = glowmere::testing::thread_allocation_count();
    const auto start = clock->now();
    std::uint64_t frames = 0;
    while (clock->now() - start < std::chrono::seconds(2)) {
        ASSERT_TRUE(frame());
        ++frames;
    }
    const long allocations = glowmere::testing::thread_allocation_count() - before;
    EXPECT_EQ(allocations, 0) << "over " << frames << " frames";
    EXPECT_GE(frames, 119u);
    EXPECT_EQ(loop.state().frame_counter, 150u + frames);
    EXPECT_EQ(stats_lines() - stats_before, 2u) << "one render-stats line per second";
    writer.reset();
    shell.reset();
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

}  // namespace
}  // namespace glowmere::engine
