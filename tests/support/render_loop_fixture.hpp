#pragma once

// A render loop driven frame by frame on the test thread with a fake clock,
// and the small three-fixture output layout the engine and timeline tests share.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/render_loop.hpp"
#include "platform/clock.hpp"
#include "support/fake_clock.hpp"
#include "support/recording_shell.hpp"

namespace glowmere::testing {

inline engine::FixtureSlice rgb_slice(std::string id, std::size_t start, std::size_t count) {
    engine::FixtureSlice s;
    s.fixture_id = std::move(id);
    s.mapper = engine::create_fixture_mapper(engine::LedType::RGB, 0);
    s.pixel_start = start;
    s.pixel_count = count;
    return s;
}

// F1 on pixels 0-1 and F2 on 2-3 (Art-Net universes 1 and 2), F3 on 4-5 (TPM2.net): 6 LEDs.
inline engine::OutputConfig three_fixture_outputs(const std::string& artnet_target, const std::string& tpm2_target,
                                                  std::optional<engine::CanvasLayout> layout = std::nullopt) {
    engine::OutputConfig config;
    config.canvas_layout = std::move(layout);
    for (std::uint16_t u : {1, 2}) {
        engine::PlannedArtNetUniverse route;
        route.target = artnet_target;
        route.universe = u;
        route.slices.push_back(rgb_slice("F" + std::to_string(u), (u - 1) * 2, 2));
        config.outputs.push_back(std::move(route));
    }
    engine::PlannedTpm2NetOutput tpm2;
    tpm2.target = tpm2_target;
    tpm2.slices.push_back(rgb_slice("F3", 4, 2));
    config.outputs.push_back(std::move(tpm2));
    config.led_count = 6;
    return config;
}

class RenderLoopFixture : public ::testing::Test {
protected:
    RenderLoopFixture() {
        auto [tx, rx] = engine::make_render_queue();
        sender = std::move(tx);
        loop = std::make_unique<engine::RenderLoop>(std::move(rx),
                                                    engine::RenderLoopOptions{shell, clock, nullptr, nullptr});
    }

    void send(engine::RenderCommand command) {
        ASSERT_TRUE(engine::try_send_render_command(sender, std::move(command)).sent());
    }
    // A brightness as every door hands it over: through the one clamp, beside the queue.
    void brightness(float value) {
        ASSERT_EQ(sender.publish_master_brightness(engine::clamp_master_brightness(value)),
                  engine::QueueSendStatus::Sent);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(loop->run_frame());
    }

    std::shared_ptr<glowmere::testing::RecordingShell> shell = std::make_shared<glowmere::testing::RecordingShell>();
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    engine::RenderSender sender;
    std::unique_ptr<engine::RenderLoop> loop;
};

}  // namespace glowmere::testing
