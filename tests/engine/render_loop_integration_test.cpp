// The real render thread with real sockets: one live slot streamed over
// Art-Net, TPM2.net and sACN (unicast) to a receiver on loopback.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <future>

#include "engine/render_loop.hpp"
#include "support/recording_shell.hpp"
#include "support/render_send_blocking.hpp"
#include "support/udp_receiver.hpp"
#include "test_effect.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using effects::LinRgba;

namespace {

// Start and count index the loop's shared pixel buffer, while address is the 1-based channel at
// which the slice begins in its universe. Address 4 therefore leaves the first three channel bytes
// of the universe at zero.
FixtureSlice rgb_slice(std::string id, std::size_t start, std::size_t count, std::uint16_t address = 1) {
    FixtureSlice s;
    s.fixture_id = std::move(id);
    s.mapper = create_fixture_mapper(engine::LedType::RGB, 0);
    s.pixel_start = start;
    s.pixel_count = count;
    s.start_address = address;
    return s;
}

// Fits any route type with a target, a universe and slices. Art-Net is the default and sACN is
// named at the call; the TPM2.net output below gets no universe and is filled in by hand.
template <class Route = PlannedArtNetUniverse>
Route route(std::string target, std::uint16_t universe, FixtureSlice slice) {
    Route r;
    r.target = std::move(target);
    r.universe = universe;
    r.slices.push_back(std::move(slice));
    return r;
}

enum class Kind { ArtNet, Tpm2, Sacn, Other };

// The size is checked first in each test, so the byte comparisons stay inside the datagram. Both
// universe protocols send a fixed length here: 18 header bytes + 512 channels = 530 for Art-Net,
// 126 + 512 = 638 for sACN. TPM2.net varies with the pixel count, so it only needs its six header
// bytes.
Kind kind_of(const std::vector<std::uint8_t>& p) {
    if (p.size() == 530 && std::memcmp(p.data(), "Art-Net\0", 8) == 0) return Kind::ArtNet;
    if (p.size() >= 6 && p[0] == 0x9C && p[1] == 0xDA) return Kind::Tpm2;
    if (p.size() == 638 && std::memcmp(p.data() + 4, "ASC-E1.17\0\0\0", 12) == 0) return Kind::Sacn;
    return Kind::Other;
}

struct Packet {
    Kind kind;
    std::uint16_t universe = 0;
    std::uint8_t sequence = 0;
    std::vector<std::uint8_t> data;  // channel bytes
};

// Relies on kind_of having fixed the length before it reads at fixed offsets. The universe is low
// byte first in Art-Net (2 arrives as 2, 0) and high byte first in sACN (7 arrives as 0, 7). For
// TPM2.net and unknown datagrams, universe and sequence keep their zero defaults.
Packet decode(const std::vector<std::uint8_t>& p) {
    Packet out;
    out.kind = kind_of(p);
    switch (out.kind) {
        case Kind::ArtNet:
            out.sequence = p[12];
            out.universe = static_cast<std::uint16_t>(p[14] | (p[15] << 8));
            out.data.assign(p.begin() + 18, p.end());
            break;
        case Kind::Sacn:
            out.sequence = p[111];
            out.universe = static_cast<std::uint16_t>((p[113] << 8) | p[114]);
            out.data.assign(p.begin() + 126, p.end());
            break;
        case Kind::Tpm2: out.data.assign(p.begin() + 6, p.end()); break;
        case Kind::Other: break;
    }
    return out;
}

}  // namespace

// The configuration is queued before the effect, and a loop without a slot sends no output, so the
// first datagram received belongs to the first frame that has both. That is what lets the test
// expect exact sequence numbers from packet 0 on.
TEST(RenderLoopIntegration, StreamsALiveSlotOverAllThreeProtocolsInOrder) {
    glowmere::testing::UdpReceiver rx;
    auto shell = std::make_shared<glowmere::testing::RecordingShell>();
    auto started = start_render_loop({shell, nullptr, nullptr, nullptr});
    ASSERT_TRUE(started.ok()) << started.error();
    auto handle = std::move(started.value());

    // Linux limits a thread name to 15 characters and a terminator, so 16 bytes hold any name.
    char name[16] = {};
    pthread_getname_np(handle.thread.native_handle(), name, sizeof name);
    EXPECT_STREQ(name, "render-loop");

    // Pixels: F1 (2 LEDs) on Art-Net 1 and 2 (split), F2 (2 LEDs) on TPM2.net,
    // F3 (1 LED) on sACN 7 and 8.
    OutputConfig config;
    config.outputs.push_back(route(rx.target(), 1, rgb_slice("F1", 0, 1)));
    config.outputs.push_back(route(rx.target(), 2, rgb_slice("F1", 1, 1, 4)));
    PlannedTpm2NetOutput tpm2;
    tpm2.target = rx.target();
    tpm2.slices.push_back(rgb_slice("F2", 2, 2));
    config.outputs.push_back(std::move(tpm2));
    config.outputs.push_back(route<PlannedSacnUniverse>(rx.target(), 7, rgb_slice("F3", 4, 1)));
    config.outputs.push_back(route<PlannedSacnUniverse>(rx.target(), 8, rgb_slice("F3", 4, 1)));
    // The highest pixel in use is index 4, which both sACN slices read: 2 + 2 + 1 LEDs make 5, not
    // 6.
    config.led_count = 5;
    ASSERT_TRUE(try_send_render_command(handle.sender, ApplyDeviceConfig{std::move(config)}).sent());
    ASSERT_TRUE(
        try_send_render_command(
            handle.sender,
            StartEffect{"slot-1", "test", std::nullopt, engine_test::solid_effect({1, 0, 0, 1, 0, 0.5f}), {}, {}})
            .sent());

    // The order of config.outputs. All routes point at one socket, so the order of arrival shows
    // the order of sending.
    const Kind frame_order[] = {Kind::ArtNet, Kind::ArtNet, Kind::Tpm2, Kind::Sacn, Kind::Sacn};
    constexpr int kFrames = 3;
    std::vector<Packet> packets;
    for (int i = 0; i < kFrames * 5; ++i) {
        auto datagram = rx.receive();
        ASSERT_TRUE(datagram.has_value()) << "packet " << i << " missing";
        packets.push_back(decode(*datagram));
    }
    // The loop may have sent further frames by now; the checks below use just the 15 datagrams
    // already collected.
    ASSERT_TRUE(try_send_render_command(handle.sender, Shutdown{}).sent());
    handle.thread.join();

    for (int frame = 0; frame < kFrames; ++frame) {
        for (int k = 0; k < 5; ++k) {
            const auto& p = packets[static_cast<std::size_t>(frame * 5 + k)];
            ASSERT_EQ(p.kind, frame_order[k]) << "frame " << frame << " packet " << k;
        }
        // First packet of this frame, so f[0] to f[4] line up with frame_order. f[2] is TPM2.net,
        // for which decode fills in neither universe nor sequence.
        const auto* f = &packets[static_cast<std::size_t>(frame * 5)];
        // Art-Net: sequence 1, 2, 3 per universe; sACN: 0, 1, 2 per universe.
        EXPECT_EQ(f[0].universe, 1);
        EXPECT_EQ(f[0].sequence, frame + 1);
        EXPECT_EQ(f[1].universe, 2);
        EXPECT_EQ(f[1].sequence, frame + 1);
        EXPECT_EQ(f[3].universe, 7);
        EXPECT_EQ(f[3].sequence, frame);
        EXPECT_EQ(f[4].universe, 8);
        EXPECT_EQ(f[4].sequence, frame);
    }

    // One red LED at address 1 of universe 1 and at address 4 of universe 2.
    const auto& u1 = packets[0].data;
    EXPECT_EQ((std::vector<std::uint8_t>(u1.begin(), u1.begin() + 4)), (std::vector<std::uint8_t>{255, 0, 0, 0}));
    const auto& u2 = packets[1].data;
    // Address 4 is index 3: the three channels before it stay 0 and the red byte follows.
    EXPECT_EQ((std::vector<std::uint8_t>(u2.begin(), u2.begin() + 7)),
              (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0}));
    // TPM2.net carries just the pixels, 2 LEDs x 3 bytes = 6, whereas the sACN universe below is
    // filled up to 512 channels for a single LED.
    EXPECT_EQ(packets[2].data, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0}));
    EXPECT_EQ(packets[3].data[0], 255);
    EXPECT_EQ(packets[3].data.size(), 512u);

    // After the shutdown every send reports a closed queue.
    EXPECT_EQ(try_send_render_command(handle.sender, PlaySequence{}).reason(), "channel closed");
}

TEST(RenderLoopIntegration, QueryIsAnsweredWithinAFrameOrTwo) {
    auto shell = std::make_shared<glowmere::testing::RecordingShell>();
    auto started = start_render_loop({shell, nullptr, nullptr, nullptr});
    ASSERT_TRUE(started.ok());
    auto handle = std::move(started.value());
    ASSERT_TRUE(
        try_send_render_command(
            handle.sender,
            StartEffect{"slot-7", "test", std::nullopt, engine_test::solid_effect({1, 1, 1, 1, 0, 0.5f}), {}, {}})
            .sent());
    // The future must be taken before the promise moves into the command. The effect is queued
    // ahead of the query, so the answer has to list it already.
    std::promise<std::vector<ActiveEffectInfo>> asked;
    auto answer = asked.get_future();
    ASSERT_TRUE(send_render_command_blocking(handle.sender, GetActiveEffects{std::move(asked)}).sent());
    // A bounded wait makes a loop that never answers fail the test here, where a plain get() would
    // hang.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    auto infos = answer.get();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].slot_id, "slot-7");
    ASSERT_TRUE(try_send_render_command(handle.sender, Shutdown{}).sent());
    handle.thread.join();
}
