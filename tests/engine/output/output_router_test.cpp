/*
 * Drives the output router against real UDP receivers and checks what arrives byte by byte, which
 * senders exist and what is logged. Small helpers turn a pixel range into a slice, a slice into a
 * planned output of one protocol, and those into the shared four-route configuration. The
 * receivers come first because their addresses become the targets; then a configuration is
 * applied, which creates or keeps senders, and frames are sent through them. Log captures are open
 * before the router acts, and are cleared where only the lines of a later step count.
 */
#include "engine/output/output_router.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "support/allocation_counter.hpp"
#include "support/log_capture.hpp"
#include "support/udp_receiver.hpp"
#include "util/log.hpp"

namespace glowmere::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::UdpReceiver;

// The last two members are the same for every test pixel, so differences in the output come from
// r, g, b and a alone. Half intensity goes out as 56, not 128: the mapper applies a curve, not a
// plain scaling by 255.
LinRgba rgba(float r, float g, float b, float a) { return {r, g, b, a, 0.0f, 0.5f}; }

// p0 maps to [255, 56, 0], p1 to [12, 56, 137]
const std::vector<LinRgba> kPixels{rgba(1, 0.5f, 0, 1), rgba(64.0f / 255, 128.0f / 255, 192.0f / 255, 1),
                                   rgba(0, 0, 0, 0), rgba(0, 0, 0, 0)};

// Each pixel takes three channels, so the slice covers 3 * count of them from start_address on.
// Addresses count from 1: address 10 writes from byte 9 of the universe data.
FixtureSlice rgb(std::size_t start, std::size_t count, std::uint16_t address = 1) {
    FixtureSlice slice;
    slice.mapper = create_fixture_mapper(engine::LedType::RGB, 0);
    slice.pixel_start = start;
    slice.pixel_count = count;
    slice.start_address = address;
    return slice;
}

PlannedArtNetUniverse route(const std::string& target, std::uint16_t universe, FixtureSlice slice) {
    PlannedArtNetUniverse r;
    r.target = target;
    r.universe = universe;
    r.slices.push_back(std::move(slice));
    return r;
}

// This protocol has no universe number; the monitor tests expect 0 in its place.
PlannedTpm2NetOutput tpm2_route(const std::string& target, FixtureSlice slice) {
    PlannedTpm2NetOutput r;
    r.target = target;
    r.slices.push_back(std::move(slice));
    return r;
}

PlannedSacnUniverse sacn_route(const std::string& target, std::uint16_t universe, FixtureSlice slice,
                               std::uint8_t priority = 100) {
    PlannedSacnUniverse r;
    r.target = target;
    r.universe = universe;
    r.priority = priority;
    r.slices.push_back(std::move(slice));
    return r;
}

// One receiver per protocol, so packets of different protocols never mix in one queue and each can
// be read without regard to the others.
struct Receivers {
    UdpReceiver artnet, tpm2, sacn;
};

// Two Art-Net universes to one target, one TPM2.net output, one sACN universe.
OutputConfig full_config(const Receivers& rx, std::uint8_t priority = 150,
                         std::optional<std::string> iface = std::nullopt) {
    // The two Art-Net slices overlap: pixel 1 goes to universe 1 at bytes 3 to 5 and again to
    // universe 2 at bytes 9 to 11. Several tests count on this order of routes, with monitor index
    // 0 and 1 for Art-Net, 2 for TPM2.net and 3 for sACN.
    OutputConfig config;
    config.outputs.push_back(route(rx.artnet.target(), 1, rgb(0, 2, 1)));
    config.outputs.push_back(route(rx.artnet.target(), 2, rgb(1, 1, 10)));
    config.outputs.push_back(tpm2_route(rx.tpm2.target(), rgb(0, 2)));
    config.outputs.push_back(sacn_route(rx.sacn.target(), 7, rgb(0, 1, 3), priority));
    config.network_interface = std::move(iface);
    config.led_count = kPixels.size();
    return config;
}

// `from` counts from 0 inside the channel data, which starts at byte 18 of an Art-Net packet and
// byte 126 of an sACN packet. The packet must hold at least data_offset + from + n bytes.
Bytes channels(const Bytes& packet, std::size_t data_offset, std::size_t from, std::size_t n) {
    return Bytes(packet.begin() + data_offset + from, packet.begin() + data_offset + from + n);
}

TEST(OutputRouter, SendsEveryRouteOverLoopback) {
    log::ScopedCapture capture;
    Receivers rx;
    OutputRouter router;
    router.apply_config(full_config(rx));
    EXPECT_EQ(router.route_count(), 4u);
    // Both Art-Net universes go to the same target and share a sender, so four routes need three.
    EXPECT_EQ(router.sender_count(), 3u);

    router.send_frame(kPixels, 0);

    // Both universes arrive at one socket, so the reads rely on universe 1 being sent first; byte
    // 14, the low byte of the universe, confirms it.
    auto a1 = rx.artnet.receive();
    auto a2 = rx.artnet.receive();
    ASSERT_TRUE(a1 && a2);
    EXPECT_EQ((*a1)[14], 1);
    EXPECT_EQ((*a1)[12], 1);  // first sequence
    EXPECT_EQ(channels(*a1, 18, 0, 7), (Bytes{255, 56, 0, 12, 56, 137, 0}));
    EXPECT_EQ((*a2)[14], 2);
    // The window starts one byte before address 10 and ends one after the pixel, so a slice
    // shifted by one channel either way would fail.
    EXPECT_EQ(channels(*a2, 18, 8, 5), (Bytes{0, 12, 56, 137, 0}));

    auto t = rx.tpm2.receive();
    ASSERT_TRUE(t);
    // The whole packet is compared. The length field 0x0006 covers two pixels of three bytes: on
    // the wire the payload is as long as the data, while the monitor sees it padded to 512.
    EXPECT_EQ(*t, (Bytes{0x9C, 0xDA, 0x00, 0x06, 0x01, 0x01, 255, 56, 0, 12, 56, 137}));

    auto s = rx.sacn.receive();
    ASSERT_TRUE(s);
    // 126 bytes before the channels plus all 512 channels, although the slice fills only three.
    ASSERT_EQ(s->size(), 638u);
    EXPECT_EQ((*s)[108], 150);
    // sACN sequences start at 0. Art-Net starts at 1, because there 0 means that sequencing is
    // off.
    EXPECT_EQ((*s)[111], 0);
    EXPECT_EQ((*s)[114], 7);
    EXPECT_EQ(channels(*s, 126, 1, 5), (Bytes{0, 255, 56, 0, 0}));

    EXPECT_TRUE(capture.sink().contains("ArtNet sender: target=" + rx.artnet.target() + " interface=0.0.0.0"));
    EXPECT_TRUE(capture.sink().contains("sACN sender: target=" + rx.sacn.target() + " priority=150 interface=0.0.0.0"));
    EXPECT_TRUE(capture.sink().contains("UDP protocol sender created: " + rx.tpm2.target() + " (protocol: Tpm2)"));
    int artnet_lines = 0;
    // The target of a record is its log channel, not a network address. rfind with position 0
    // tests for a prefix only.
    for (const auto& r : capture.sink().records()) {
        if (r.message.rfind("ArtNet sender:", 0) == 0) ++artnet_lines;
        if (r.message.rfind("UDP protocol", 0) == 0) {
            EXPECT_EQ(r.target, "udp_protocol");
        } else {
            EXPECT_EQ(r.target, "render_loop");
        }
    }
    EXPECT_EQ(artnet_lines, 1) << "one sender per target";
}

TEST(OutputRouter, SendersAndCountersSurviveAnUnchangedConfiguration) {
    log::ScopedCapture capture;
    Receivers rx;
    OutputRouter router;
    router.apply_config(full_config(rx, 150));
    router.send_frame(kPixels, 0);
    // These pointers mark identity: an equal pointer after the next apply_config means the same
    // object was kept. Once the interface changes, the Art-Net and sACN ones must no longer be
    // dereferenced, so later checks ask the router again.
    const auto* artnet = router.sender<ArtNetRoute>(rx.artnet.target());
    const auto* sacn = router.sender<SacnRoute>(rx.sacn.target());
    const auto* udp = router.sender<Tpm2NetRoute>(rx.tpm2.target());
    ASSERT_TRUE(artnet && sacn && udp);

    // Same targets and interface, another sACN priority: nothing is re-created,
    // and the new priority goes out with the next frame.
    router.apply_config(full_config(rx, 80));
    EXPECT_EQ(router.sender<ArtNetRoute>(rx.artnet.target()), artnet);
    EXPECT_EQ(router.sender<SacnRoute>(rx.sacn.target()), sacn);
    // One frame has gone out, with Art-Net sequence 1 and sACN sequence 0, so the next ones are 2
    // and 1. A re-created sender would be back at 1 and 0.
    EXPECT_EQ(artnet->next_sequence(1), 2);
    EXPECT_EQ(sacn->next_sequence(7), 1);
    router.send_frame(kPixels, 1);
    // Two sACN packets are queued by now, one per frame. Reading until a wait brings nothing
    // leaves the newest, which carries the new priority.
    Bytes last_sacn;
    while (auto p = rx.sacn.receive(200)) last_sacn = *p;
    ASSERT_EQ(last_sacn.size(), 638u);
    EXPECT_EQ(last_sacn[108], 80);
    EXPECT_EQ(last_sacn[111], 1);

    // Only the interface changes: Art-Net and sACN start afresh, TPM2.net stays.
    capture.sink().clear();
    router.apply_config(full_config(rx, 80, "127.0.0.1"));
    EXPECT_EQ(router.sender<Tpm2NetRoute>(rx.tpm2.target()), udp);
    ASSERT_TRUE(router.sender<ArtNetRoute>(rx.artnet.target()));
    // Comparing pointers would prove nothing here, since a new sender may land at the address of
    // the old one. Counters back at their first values do prove it.
    EXPECT_EQ(router.sender<ArtNetRoute>(rx.artnet.target())->next_sequence(1), 1);
    EXPECT_EQ(router.sender<SacnRoute>(rx.sacn.target())->next_sequence(7), 0);
    EXPECT_TRUE(capture.sink().contains("ArtNet sender: target=" + rx.artnet.target() + " interface=127.0.0.1"));

    // A target that leaves the configuration loses its sender.
    OutputConfig smaller = full_config(rx, 80, "127.0.0.1");
    // Keeps both Art-Net universes, which share one target, hence the single sender at the end.
    std::erase_if(smaller.outputs,
                  [](const PlannedOutput& output) { return !std::holds_alternative<PlannedArtNetUniverse>(output); });
    router.apply_config(std::move(smaller));
    EXPECT_EQ(router.sender<SacnRoute>(rx.sacn.target()), nullptr);
    EXPECT_EQ(router.sender<Tpm2NetRoute>(rx.tpm2.target()), nullptr);
    EXPECT_EQ(router.sender_count(), 1u);
}

TEST(OutputRouter, AChangedSacnPriorityIsLoggedAsItIsSent) {
    log::ScopedCapture capture;
    Receivers rx;
    OutputRouter router;
    router.apply_config(full_config(rx, 150));
    capture.sink().clear();
    router.apply_config(full_config(rx, 80));
    // The kept sender takes the new priority at once, before a frame is sent.
    EXPECT_EQ(router.sender<SacnRoute>(rx.sacn.target())->priority(), 80);
    EXPECT_TRUE(capture.sink().contains("sACN sender: target=" + rx.sacn.target() + " priority=80 interface=0.0.0.0"));

    // The same priority again says nothing new.
    capture.sink().clear();
    router.apply_config(full_config(rx, 80));
    EXPECT_FALSE(capture.sink().contains("sACN sender: target=" + rx.sacn.target() + " priority=80 interface=0.0.0.0"));
}

TEST(OutputRouter, MulticastSacnUniversesShareOneSocket) {
    log::ScopedCapture capture;
    OutputRouter router;
    OutputConfig config;
    for (std::uint16_t u : {1, 2, 3})
        config.outputs.push_back(sacn_route("239.255.0." + std::to_string(u) + ":5568", u, rgb(0, 1)));
    router.apply_config(std::move(config));  // sends nothing
    // Each universe has its own multicast address and so its own sender, but the senders hand out
    // one common socket. More universes therefore need no further descriptors.
    ASSERT_EQ(router.sender_count(), 3u);
    const auto* first = router.sender<SacnRoute>("239.255.0.1:5568");
    ASSERT_TRUE(first);
    EXPECT_EQ(router.sender<SacnRoute>("239.255.0.2:5568")->socket(), first->socket());
    EXPECT_EQ(router.sender<SacnRoute>("239.255.0.3:5568")->socket(), first->socket());
}

TEST(OutputRouter, SendFailuresAreLoggedOnlyEvery300thOr60thFrame) {
    log::ScopedCapture capture;
    UdpReceiver artnet_rx, udp_rx;
    OutputRouter router;
    OutputConfig config;
    // One above the highest Art-Net PortAddress, 32767. The sender itself can be created, so the
    // failure shows up only at each send.
    config.outputs.push_back(route(artnet_rx.target(), 32768, rgb(0, 1)));
    // A target without a port resolves to nothing: every send of the output fails.
    config.outputs.push_back(tpm2_route("127.0.0.1", rgb(0, 1)));
    router.apply_config(std::move(config));
    // Drops whatever creating the senders logged, since the loop below accepts failure lines only.
    capture.sink().clear();

    for (std::uint64_t frame = 0; frame <= 600; ++frame) router.send_frame(kPixels, frame);
    // The count of suppressed lines is still pending after the loop; flushing writes it before the
    // records are read.
    log::flush_repeats();

    const std::string artnet_line = "ArtNet send to " + artnet_rx.target() +
                                    " universe 32768 failed: Invalid universe address 32768: Art-Net PortAddress "
                                    "must be from 0 to 32_767. Got 32768";
    const std::string udp_line =
        "UDP send failed (127.0.0.1 Tpm2): UDP Send fehlgeschlagen (127.0.0.1): invalid socket address";
    // The log keeps 10 lines of one kind a minute and counts the rest.
    const std::string udp_summary = "suppressed 1 repeated lines: UDP send failed ({} {}): {}";
    // Any record that is none of the three expected lines fails the test. The summary quotes the
    // format string with its placeholders unfilled, unlike the warnings it stands for.
    int errors = 0, warnings = 0, summaries = 0;
    for (const auto& r : capture.sink().records()) {
        if (r.level == log::Level::Error && r.message == artnet_line) ++errors;
        else if (r.level == log::Level::Warn && r.message == udp_line) ++warnings;
        else if (r.level == log::Level::Warn && r.message == udp_summary) ++summaries;
        else ADD_FAILURE() << r.message;
    }
    // Three lines stay below the limit of ten, so none of the errors is suppressed.
    EXPECT_EQ(errors, 3);  // frames 0, 300, 600
    // Frames 0, 60, ..., 600 fail: the first ten are written, the eleventh counted.
    EXPECT_EQ(warnings, 10);
    EXPECT_EQ(summaries, 1);
    EXPECT_TRUE(artnet_rx.idle());
    EXPECT_TRUE(udp_rx.idle());
}

TEST(OutputRouter, CreationFailureIsLoggedOnceAndTheRouteStaysSilent) {
    log::ScopedCapture capture;
    UdpReceiver rx;
    OutputRouter router;
    OutputConfig config;
    // The two Art-Net routes share a target and therefore one attempt to create a sender: one
    // error for both, one for sACN, two in all.
    config.outputs.push_back(route(rx.target(), 1, rgb(0, 1)));
    config.outputs.push_back(route(rx.target(), 2, rgb(0, 1)));
    config.outputs.push_back(sacn_route(rx.target(), 1, rgb(0, 1)));
    config.network_interface = "192.0.2.1";  // not an address of this machine: bind fails
    router.apply_config(std::move(config));

    std::vector<std::string> errors;
    for (const auto& r : capture.sink().records())
        if (r.level == log::Level::Error) errors.push_back(r.message);
    ASSERT_EQ(errors.size(), 2u);
    // Only the start of the message is compared, as more text may follow.
    EXPECT_EQ(errors[0].rfind("ArtNet sender connect failed (" + rx.target() +
                                  "): Socket bind to '192.0.2.1:0' failed: Cannot assign requested address",
                              0),
              0u)
        << errors[0];
    EXPECT_EQ(errors[1].rfind(
                  "sACN sender connect failed (" + rx.target() + "): sACN socket bind to '192.0.2.1:0' failed: ", 0),
              0u)
        << errors[1];
    EXPECT_EQ(router.sender_count(), 0u);

    capture.sink().clear();
    DmxMonitorTake take;
    // Frame 0 is one on which send failures are logged, so an empty log shows that a route without
    // a sender does not count as a failed send.
    router.send_frame(kPixels, 0, 1, &take);
    EXPECT_TRUE(capture.sink().records().empty());
    EXPECT_TRUE(rx.idle());
    ASSERT_TRUE(take.taken) << "the monitor sees a route without a sender too";
    // Monitor index 1 is the second route, universe 2.
    EXPECT_EQ(take.number, 2);
    EXPECT_EQ(Bytes(take.data.begin(), take.data.begin() + 4), (Bytes{255, 56, 0, 0}));
}

TEST(OutputRouter, PlannedOutputsGoOutProtocolByProtocolWhateverTheirPlanOrder) {
    Receivers rx;
    OutputRouter router;
    OutputConfig config = full_config(rx);
    // sACN, TPM2.net, then Art-Net universes 2 and 1, as devices in that order plan them.
    std::reverse(config.outputs.begin(), config.outputs.end());
    router.apply_config(std::move(config));
    EXPECT_EQ(router.route_count<ArtNetRoute>(), 2u);
    EXPECT_EQ(router.route_count<Tpm2NetRoute>(), 1u);
    EXPECT_EQ(router.route_count<SacnRoute>(), 1u);
    // Protocols go out as Art-Net, TPM2.net, sACN, but inside one protocol the plan order stays:
    // universe 2 comes before 1 here because the list was reversed.
    const std::pair<std::uint16_t, std::string> expected[] = {
        {2, rx.artnet.target()}, {1, rx.artnet.target()}, {0, rx.tpm2.target()}, {7, rx.sacn.target()}};
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        DmxMonitorTake take;
        router.send_frame(kPixels, 1, index, &take);
        ASSERT_TRUE(take.taken) << index;
        EXPECT_EQ(take.number, expected[index].first) << index;
        EXPECT_EQ(take.target, expected[index].second) << index;
    }
}

TEST(OutputRouter, DmxMonitorTakesTheRouteAtTheRunningIndex) {
    Receivers rx;
    OutputRouter router;
    router.apply_config(full_config(rx));
    struct Case {
        std::size_t index;
        bool taken;
        std::uint16_t number;
        std::string target;
        std::size_t at;  // where `bytes` sit; every other byte is 0
        Bytes bytes;
    };
    // The last case lies past the four routes: index 5 does not wrap round to 1, and nothing is
    // taken.
    const Case cases[] = {
        {0, true, 1, rx.artnet.target(), 0, {255, 56, 0, 12, 56, 137}},
        {1, true, 2, rx.artnet.target(), 9, {12, 56, 137}},
        {2, true, 0, rx.tpm2.target(), 0, {255, 56, 0, 12, 56, 137}},  // payload padded to 512
        {3, true, 7, rx.sacn.target(), 2, {255, 56, 0}},
        {5, false, 0, "", 0, {}},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so a result left from the case before cannot pass for a
        // new one.
        DmxMonitorTake take;
        router.send_frame(kPixels, 1, c.index, &take);
        EXPECT_EQ(take.taken, c.taken) << c.index;
        if (!c.taken) continue;
        EXPECT_EQ(take.number, c.number) << c.index;
        EXPECT_EQ(take.target, c.target) << c.index;
        // Comparing the complete universe also proves that no channel outside the slice is set.
        DmxUniverse expected{};
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + c.at);
        EXPECT_EQ(take.data, expected) << c.index;
    }
}

TEST(OutputRouter, SteadyStateFramesDoNotAllocate) {
    Receivers rx;
    OutputRouter router;
    router.apply_config(full_config(rx));
    DmxMonitorTake take;
    // The first frame may still grow buffers, so it stays outside the count.
    router.send_frame(kPixels, 1, 2, &take);  // warm up
    // Proves that the counter works: if it saw no allocations at all, the zero expected below
    // would hold for nothing.
    const long probe = testing::allocation_count();
    ::operator delete(::operator new(16));  // a direct call cannot be elided
    ASSERT_EQ(testing::allocation_count() - probe, 1) << "the counter sees allocations";
    const long before = testing::allocation_count();
    // Index 3 takes another route than the warm-up did, so switching the monitored route must not
    // allocate either.
    for (std::uint64_t frame = 2; frame < 50; ++frame) router.send_frame(kPixels, frame, 3, &take);
    EXPECT_EQ(testing::allocation_count() - before, 0);
}

}  // namespace
}  // namespace glowmere::engine
