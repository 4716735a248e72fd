// A frame rendered offline equals the frame the render loop puts on the wire
// at the same timeline time where the two see the same pixels — one device
// whose strips fill the pixel buffer from 0, no canvas: the same segments,
// effects, targets, blending and loop crossfade, mapped by the same fixture
// mappers. (Offline, a device is rendered over its own fixtures alone; live,
// the whole rig is one pixel buffer.)
#include <gtest/gtest.h>

#include "engine/timeline/timeline_registry.hpp"
#include "export/export_rig.hpp"
#include "support/render_loop_fixture.hpp"
#include "support/udp_receiver.hpp"

namespace glowmere::exports {
namespace {

using namespace testing;

class LiveEquality : public glowmere::testing::RenderLoopFixture {
protected:
    // The channel bytes of universe 1 the render loop sends with the
    // sequence sought to `t` (the last datagram of the frame it renders).
    Bytes live_universe_at(const std::vector<project::Device>& rig, const engine::Sequence& seq, std::uint64_t t) {
        auto devices = rig;
        send(engine::ApplyDeviceConfig{project::build_output_plan(devices, std::nullopt, std::nullopt)});
        send(engine::SetSequence{engine::make_opaque_box<engine::Sequence>(seq), engine::new_timeline_registry()});
        send(engine::SetSequencePosition{t});
        frames(1);
        Bytes last;
        for (auto datagram = receiver.receive(200); datagram; datagram = receiver.receive(0))
            if (datagram->size() == 530 && (*datagram)[14] == 1) last = *datagram;
        if (last.size() != 530) return {};
        return Bytes(last.begin() + 18, last.end());
    }

    project::Device wired(project::Device d) {
        d.connection = {"127.0.0.1", receiver.port()};
        return d;
    }

    glowmere::testing::UdpReceiver receiver;
};

TEST_F(LiveEquality, RainbowWithATargetedLayerAndTheLoopCrossfade) {
    auto second = strip("b", 40);
    second.start_address = 181;  // after the first strip's 180 channels
    const std::vector<project::Device> rig{wired(device("d", {strip("a", 60), second}))};
    auto top = solid("top", kBlue, 0, 10000, 0);
    top.target_fixture_ids = engine::FixtureIdList{"b"};
    top.blend_mode = engine::BlendMode::Screen;
    top.opacity = 0.5;
    auto seq = sequence(10000, {segment("rainbow", "regenbogen", 0, 10000, 1), top});
    seq.loop_active = true;
    seq.loop_crossfade_ms = 2000;

    const auto offline = render_frames(rig, seq, 10);
    ASSERT_EQ(offline.size(), 80u);
    for (const std::uint64_t i : {0u, 5u, 15u, 42u}) {
        const Bytes live = live_universe_at(rig, seq, i * 100);
        ASSERT_EQ(live.size(), 512u) << "no Art-Net frame at " << i * 100 << " ms";
        EXPECT_EQ(Bytes(live.begin(), live.begin() + 300), offline[i]) << "frame " << i;
    }
}

}  // namespace
}  // namespace glowmere::exports
