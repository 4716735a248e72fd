// The routes of large plans: mapped and sent over the worker pool they
// reach a real loopback receiver with the same bytes as one thread's, each
// universe in order with its own sequence; routes that share a sender and a
// universe go in order, each packet's sequence after the one before; failed
// batch sends keep the sequence and are logged as single sends are.

#include "engine/output/output_route.hpp"

#include <cerrno>

#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "engine/output/output_router.hpp"
#include "platform/clock.hpp"
#include "support/allocation_counter.hpp"
#include "support/fake_clock.hpp"
#include "support/log_capture.hpp"
#include "support/recording_socket.hpp"
#include "support/udp_receiver.hpp"
#include "util/log.hpp"

namespace glowmere::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::UdpReceiver;

constexpr std::size_t kLedsPerUniverse = 170;
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

LinRgba rgba(float r, float g, float b, float a) { return {r, g, b, a, 0.0f, 0.5f}; }
// Worked values of the gamma 2.2 table: this colour gives [255, 56, 0], the next [12, 56, 137].
const LinRgba kOrange = rgba(1, 0.5f, 0, 1);
const LinRgba kBlueish = rgba(64.0f / 255, 128.0f / 255, 192.0f / 255, 1);

FixtureSlice rgb_slice(std::size_t start, std::size_t count) {
    FixtureSlice slice;
    slice.mapper = create_fixture_mapper(engine::LedType::RGB, 0);
    slice.pixel_start = start;
    slice.pixel_count = count;
    return slice;
}

template <class Route>
Route universe_route(const std::string& target, std::uint16_t universe, std::size_t first_led) {
    Route r;
    r.target = target;
    r.universe = universe;
    r.slices.push_back(rgb_slice(first_led, kLedsPerUniverse));
    return r;
}

// `artnet` Art-Net universes to one target, then `sacn` sACN universes to another.
OutputConfig strip_config(const std::string& artnet_target, std::size_t artnet, const std::string& sacn_target,
                          std::size_t sacn) {
    OutputConfig config;
    for (std::size_t u = 0; u < artnet; ++u)
        config.outputs.push_back(
            universe_route<PlannedArtNetUniverse>(artnet_target, static_cast<std::uint16_t>(u), u * kLedsPerUniverse));
    for (std::size_t u = 0; u < sacn; ++u)
        config.outputs.push_back(universe_route<PlannedSacnUniverse>(sacn_target, static_cast<std::uint16_t>(u + 1),
                                                                     (artnet + u) * kLedsPerUniverse));
    config.led_count = (artnet + sacn) * kLedsPerUniverse;
    return config;
}

// Frame f: LED i is orange or blue-ish by (i + f) / 7, with a frame-dependent
// LED made black, so every frame and universe differs.
std::vector<LinRgba> frame_pixels(std::size_t leds, std::size_t frame) {
    std::vector<LinRgba> pixels(leds);
    for (std::size_t i = 0; i < leds; ++i) pixels[i] = ((i + frame) / 7) % 2 == 0 ? kOrange : kBlueish;
    for (std::size_t i = frame; i < leds; i += 97) pixels[i] = rgba(0, 0, 0, 0);
    return pixels;
}

// Every datagram waiting, per universe, in arrival order.
template <class UniverseOf>
std::map<std::uint16_t, std::vector<Bytes>> drain(UdpReceiver& receiver, std::size_t expected,
                                                  UniverseOf&& universe_of) {
    std::map<std::uint16_t, std::vector<Bytes>> by_universe;
    for (std::size_t k = 0; k < expected; ++k) {
        auto packet = receiver.receive();
        if (!packet) break;
        by_universe[universe_of(*packet)].push_back(std::move(*packet));
    }
    return by_universe;
}

std::uint16_t artnet_universe(const Bytes& p) { return static_cast<std::uint16_t>(p[14] | (p[15] << 8)); }
std::uint16_t sacn_universe(const Bytes& p) { return static_cast<std::uint16_t>((p[113] << 8) | p[114]); }

TEST(OutputRoutes, OverThePoolEveryUniverseKeepsItsOrderSequenceAndBytes) {
    constexpr std::size_t kArtNet = 150, kSacn = 40, kFrames = 3;
    platform::WorkerPool pool(3);
    UdpReceiver parallel_artnet, parallel_sacn, serial_artnet, serial_sacn;
    auto clock = std::make_shared<platform::SystemClock>();
    OutputRouter parallel(clock, {&pool, 0, 0});
    OutputRouter serial(clock, {&pool, kNever, kNever});
    parallel.apply_config(strip_config(parallel_artnet.target(), kArtNet, parallel_sacn.target(), kSacn));
    serial.apply_config(strip_config(serial_artnet.target(), kArtNet, serial_sacn.target(), kSacn));

    const std::size_t leds = (kArtNet + kSacn) * kLedsPerUniverse;
    for (std::size_t f = 0; f < kFrames; ++f) {
        const auto pixels = frame_pixels(leds, f);
        parallel.send_frame(pixels, f + 1);
        serial.send_frame(pixels, f + 1);
    }

    const auto got_artnet = drain(parallel_artnet, kArtNet * kFrames, artnet_universe);
    const auto want_artnet = drain(serial_artnet, kArtNet * kFrames, artnet_universe);
    const auto got_sacn = drain(parallel_sacn, kSacn * kFrames, sacn_universe);
    const auto want_sacn = drain(serial_sacn, kSacn * kFrames, sacn_universe);
    ASSERT_EQ(got_artnet.size(), kArtNet);
    ASSERT_EQ(got_sacn.size(), kSacn);
    for (const auto& [universe, packets] : got_artnet) {
        ASSERT_EQ(packets.size(), kFrames) << universe;
        for (std::size_t f = 0; f < kFrames; ++f) {
            EXPECT_EQ(packets[f][12], f + 1) << "Art-Net sequences start at 1, universe " << universe;
            EXPECT_EQ(packets[f], want_artnet.at(universe)[f]) << universe << " frame " << f;
        }
    }
    for (const auto& [universe, packets] : got_sacn) {
        ASSERT_EQ(packets.size(), kFrames) << universe;
        for (std::size_t f = 0; f < kFrames; ++f) {
            EXPECT_EQ(packets[f][111], f) << "sACN sequences start at 0, universe " << universe;
            EXPECT_EQ(packets[f], want_sacn.at(universe)[f]) << universe << " frame " << f;
        }
    }
    // The worked bytes: universe 0 of frame 0 starts with LED 0 black (every
    // 97th LED from the frame number on), six orange LEDs, then blue-ish ones;
    // sACN universe 1 starts at LED 25,500 (25,500 / 7 = 3642, even: orange),
    // after the start code 0.
    const Bytes& first = got_artnet.at(0)[0];
    EXPECT_EQ(Bytes(first.begin() + 18, first.begin() + 24), (Bytes{0, 0, 0, 255, 56, 0}));
    EXPECT_EQ(Bytes(first.begin() + 18 + 21, first.begin() + 18 + 24), (Bytes{12, 56, 137}));
    const Bytes& sacn_first = got_sacn.at(1)[0];
    EXPECT_EQ(Bytes(sacn_first.begin() + 125, sacn_first.begin() + 129), (Bytes{0, 255, 56, 0}));
    EXPECT_TRUE(parallel_artnet.idle());
    EXPECT_TRUE(parallel_sacn.idle());
}

TEST(OutputRoutes, OverThePoolSteadyFramesDoNotAllocate) {
    platform::WorkerPool pool(3);
    UdpReceiver artnet, sacn;
    OutputRouter router(std::make_shared<platform::SystemClock>(), {&pool, 0, 0});
    router.apply_config(strip_config(artnet.target(), 64, sacn.target(), 64));
    const auto pixels = frame_pixels(128 * kLedsPerUniverse, 0);
    router.send_frame(pixels, 1);  // warm up
    const long before = testing::allocation_count();
    for (std::uint64_t frame = 2; frame < 20; ++frame) router.send_frame(pixels, frame);
    EXPECT_EQ(testing::allocation_count() - before, 0);
}

TEST(OutputRoutes, RoutesSharingASenderAndAUniverseGoOneAtATime) {
    UdpReceiver receiver;
    platform::WorkerPool pool(3);
    OutputRouter router(std::make_shared<platform::SystemClock>(), {&pool, 0, 0});
    OutputConfig config;
    // Two devices with the same address and universe, among others.
    for (std::uint16_t u : {1, 5, 2, 5})
        config.outputs.push_back(universe_route<PlannedArtNetUniverse>(receiver.target(), u, 0));
    config.led_count = kLedsPerUniverse;
    router.apply_config(std::move(config));

    router.send_frame(frame_pixels(kLedsPerUniverse, 0), 1);

    std::vector<std::pair<int, int>> seen;  // universe, sequence, in arrival order
    for (int k = 0; k < 4; ++k) {
        auto packet = receiver.receive();
        ASSERT_TRUE(packet);
        seen.emplace_back(artnet_universe(*packet), (*packet)[12]);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {5, 1}, {2, 1}, {5, 2}}));
}

TEST(OutputRoutes, AFailedBatchSendKeepsTheSequenceAndIsLoggedLikeASingleSend) {
    log::ScopedCapture capture;
    auto clock = std::make_shared<platform::FakeClock>();
    auto artnet_socket = std::make_unique<testing::RecordingSocket>();
    auto* artnet_wire = artnet_socket.get();
    protocol::ArtNetSender artnet(protocol::split_target_key("10.0.0.5:6454", protocol::kArtNetPort),
                                  std::move(artnet_socket), clock);
    auto sacn_wire = std::make_shared<testing::RecordingSocket>();
    protocol::SacnSender sacn(protocol::split_target_key("10.0.0.6:5568", protocol::kSacnPort), 100, sacn_wire, clock);

    const auto artnet_plan = universe_route<PlannedArtNetUniverse>("10.0.0.5:6454", 3, 0);
    const auto sacn_plan = universe_route<PlannedSacnUniverse>("10.0.0.6:5568", 9, 0);
    // Each route staged with its sender and bound, as the router does it.
    auto routed = [](auto& route, const auto& plan, auto& sender) {
        route.plan = &plan;
        route.sender = &sender;
        route.stage();
        route.bind();
    };
    ArtNetRoute artnet_route;
    routed(artnet_route, artnet_plan, artnet);
    SacnRoute sacn_route;
    routed(sacn_route, sacn_plan, sacn);
    const auto pixels = frame_pixels(kLedsPerUniverse, 0);
    // One frame of one route: mapped, sent through a batch, its failure logged or not.
    protocol::SendBatch batch;
    auto send_frame = [&](auto& route, bool log_failures) {
        route.map(pixels);
        protocol::StagedSender* sender = route.sender;
        protocol::send_staged(std::span(&sender, 1), batch);
        if (log_failures) route.log_send_failure();
    };

    artnet_wire->fail_with = ENOBUFS;
    sacn_wire->fail_with = ENOBUFS;
    send_frame(artnet_route, true);
    send_frame(sacn_route, true);
    send_frame(artnet_route, false);  // not a logging frame
    std::vector<std::string> errors;
    for (const auto& r : capture.sink().records())
        if (r.level == log::Level::Error) errors.push_back(r.message);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0],
              "ArtNet send to 10.0.0.5:6454 universe 3 failed: Art-Net send failed: No buffer space available (os "
              "error 105)");
    EXPECT_EQ(errors[1],
              "sACN send to 10.0.0.6:5568 universe 9 failed: sACN send failed: No buffer space available (os error "
              "105)");
    EXPECT_EQ(artnet.next_sequence(3), 1);
    EXPECT_EQ(sacn.next_sequence(9), 0);

    artnet_wire->fail_with = 0;
    sacn_wire->fail_with = 0;
    send_frame(artnet_route, true);
    send_frame(sacn_route, true);
    ASSERT_EQ(artnet_wire->sent.size(), 1u);
    ASSERT_EQ(sacn_wire->sent.size(), 1u);
    EXPECT_EQ(artnet_wire->sent[0].bytes[12], 1) << "the first packet that went out";
    EXPECT_EQ(sacn_wire->sent[0].bytes[111], 0);
    EXPECT_EQ(protocol::format_socket_address(sacn_wire->sent[0].to), "10.0.0.6:5568");
    EXPECT_EQ(Bytes(artnet_wire->sent[0].bytes.begin() + 18, artnet_wire->sent[0].bytes.begin() + 24),
              (Bytes{0, 0, 0, 255, 56, 0}));
    EXPECT_EQ(artnet.next_sequence(3), 2);
    EXPECT_EQ(sacn.next_sequence(9), 1);
}

}  // namespace
}  // namespace glowmere::engine
