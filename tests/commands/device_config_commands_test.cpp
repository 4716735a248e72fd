// apply_device_config: the output configuration it sends, the pixel offsets
// it writes, the canvas layout, and its failures (including the refusal of
// sizes the render loop could not hold).

#include <fmt/format.h>

#include "command_harness.hpp"
#include "project/output_plan/output_plan.hpp"
#include "support/planned_outputs.hpp"

using glowmere::testing::CommandHarness;
using glowmere::testing::planned;
using glowmere::testing::StateView;
using nlohmann::json;
namespace commands = glowmere::commands;
namespace effects = glowmere::effects;
namespace engine = glowmere::engine;
namespace project = glowmere::project;

namespace {

// The 999 is a mark: a successful call must replace it with a computed offset, and a refused one
// must leave it in place.
project::LedFixture fixture(std::string id, std::uint64_t leds, std::uint16_t universe = 0,
                            std::uint16_t start_address = 1) {
    project::LedFixture f;
    f.id = std::move(id);
    f.name = f.id;
    f.led_count = leds;
    f.universe = universe;
    f.start_address = start_address;
    f.pixel_offset = 999;  // whatever it was before
    return f;
}

project::Device device(std::string id, project::OutputProtocol protocol, std::string ip, std::uint16_t port,
                       std::vector<project::LedFixture> fixtures) {
    project::Device d;
    d.id = std::move(id);
    d.protocol = protocol;
    d.connection = {std::move(ip), port};
    d.fixtures = std::move(fixtures);
    return d;
}

// Applies and hands back the one message sent.
engine::OutputConfig apply(CommandHarness& h, std::string* result = nullptr) {
    auto r = h.call("apply_device_config");
    EXPECT_TRUE(r.ok) << r.json;
    if (result) *result = r.text();
    auto messages = h.take_messages();
    EXPECT_EQ(messages.size(), 1u);
    // An ASSERT cannot stand in a function that returns a value, so this return keeps an empty
    // list from being indexed and std::get from throwing.
    if (messages.size() != 1 || !std::holds_alternative<engine::ApplyDeviceConfig>(messages[0])) return {};
    return std::move(std::get<engine::ApplyDeviceConfig>(messages[0]).config);
}

// Having no devices counts as success: one message and the event still go out.
TEST(ApplyDeviceConfig, AnEmptyListSendsEmptyOutputs) {
    CommandHarness h;
    std::string result;
    auto config = apply(h, &result);
    EXPECT_EQ(result, "[]");
    EXPECT_TRUE(planned<engine::PlannedArtNetUniverse>(config).empty());
    EXPECT_TRUE(planned<engine::PlannedTpm2NetOutput>(config).empty());
    EXPECT_TRUE(planned<engine::PlannedSacnUniverse>(config).empty());
    EXPECT_FALSE(config.canvas_layout);
    EXPECT_FALSE(config.network_interface);
    EXPECT_EQ(config.led_count, 0u);
    ASSERT_EQ(h.events().size(), 1u);
    EXPECT_EQ(h.events()[0].name, "geraete-aktualisiert");
    EXPECT_EQ(h.events()[0].payload_json, "null");
}

// Offsets are a running sum of LED counts in list order, whatever the protocol: 0, then 0 + 100 =
// 100, then 100 + 20 = 120, with a total of 120 + 50 = 170. Device e has no fixtures and so gets
// no output.
TEST(ApplyDeviceConfig, PixelOffsetsRunAcrossAllDevicesAndTheResultShowsThem) {
    CommandHarness h;
    h.with_state([](StateView& s) {
        s.devices = {device("a", project::OutputProtocol::ArtNet, "10.0.0.1", 6454, {fixture("f1", 100)}),
                     device("t", project::OutputProtocol::Tpm2, "10.0.0.2", 65506, {fixture("f2", 20)}),
                     device("b", project::OutputProtocol::ArtNet, "10.0.0.3", 6454, {fixture("f3", 50)}),
                     device("e", project::OutputProtocol::Tpm2, "10.0.0.4", 65506, {})};
        s.network_interface = "192.168.1.20";
    });
    std::string result;
    auto config = apply(h, &result);
    EXPECT_EQ(config.led_count, 170u);
    EXPECT_EQ(config.network_interface, std::optional<std::string>("192.168.1.20"));
    auto list = json::parse(result);
    EXPECT_EQ(list[0]["fixtures"][0]["pixel_offset"], 0);
    EXPECT_EQ(list[1]["fixtures"][0]["pixel_offset"], 100);
    EXPECT_EQ(list[2]["fixtures"][0]["pixel_offset"], 120);
    // The result is the compact device list.
    EXPECT_EQ(result.find(' '), std::string::npos);

    const auto artnet = planned<engine::PlannedArtNetUniverse>(config);
    const auto tpm2_outputs = planned<engine::PlannedTpm2NetOutput>(config);
    ASSERT_EQ(artnet.size(), 2u);
    EXPECT_EQ(artnet[0]->target, "10.0.0.1:6454");
    EXPECT_EQ(artnet[0]->slices[0].pixel_start, 0u);
    EXPECT_EQ(artnet[1]->target, "10.0.0.3:6454");
    // The 20 TPM2 pixels between the two Art-Net devices count too, so this is 120 and not 100.
    EXPECT_EQ(artnet[1]->slices[0].pixel_start, 120u);
    // One TPM2.net output, for the device with fixtures; the whole fixture in one piece.
    ASSERT_EQ(tpm2_outputs.size(), 1u);
    const auto& tpm2 = *tpm2_outputs[0];
    EXPECT_EQ(tpm2.target, "10.0.0.2:65506");
    ASSERT_EQ(tpm2.slices.size(), 1u);
    EXPECT_EQ(tpm2.slices[0].pixel_start, 100u);
    EXPECT_EQ(tpm2.slices[0].pixel_count, 20u);
    EXPECT_EQ(tpm2.slices[0].skip_channels, 0u);
    EXPECT_EQ(tpm2.slices[0].fixture_id, std::optional<std::string>("f2"));
    // Stops here without a mapper, because the next line dereferences it.
    ASSERT_TRUE(tpm2.slices[0].mapper);
    EXPECT_EQ(tpm2.slices[0].mapper->channel_count(), 3u);
}

// The fixtures come with universes 3, 1, 3 and 5, which tells the two orders apart: universes come
// out sorted, while pixel offsets still follow the list, 0, 10, 20 and 25.
TEST(ApplyDeviceConfig, UniversesAscendPerDeviceWithTheirPiecesInFixtureOrder) {
    CommandHarness h;
    auto straddling = fixture("long", 200, 5);  // 600 channels: universes 5 and 6
    h.with_state([&](StateView& s) {
        s.devices = {device("a", project::OutputProtocol::ArtNet, "host", 7000,
                            {fixture("u3", 10, 3), fixture("u1", 10, 1), fixture("u3b", 5, 3, 100), straddling})};
    });
    auto config = apply(h);
    const auto artnet = planned<engine::PlannedArtNetUniverse>(config);
    std::vector<std::uint16_t> universes;
    for (const auto* u : artnet) universes.push_back(u->universe);
    EXPECT_EQ(universes, (std::vector<std::uint16_t>{1, 3, 5, 6}));
    const auto& u3 = *artnet[1];
    ASSERT_EQ(u3.slices.size(), 2u);
    EXPECT_EQ(u3.slices[0].fixture_id, std::optional<std::string>("u3"));
    EXPECT_EQ(u3.slices[1].fixture_id, std::optional<std::string>("u3b"));
    EXPECT_EQ(u3.slices[1].start_address, 100);
    // 10 LEDs of u3 plus 10 of u1, although u1 goes out in another universe.
    EXPECT_EQ(u3.slices[1].pixel_start, 20u);
    // 170 whole RGB LEDs fit in universe 5, the other 30 open universe 6.
    EXPECT_EQ(artnet[2]->slices[0].pixel_count, 170u);
    EXPECT_EQ(artnet[3]->slices[0].pixel_count, 30u);
    // 10 + 10 + 5 = 25 LEDs come before the long fixture, and 170 of its own went into universe 5.
    EXPECT_EQ(artnet[3]->slices[0].pixel_start, 25u + 170u);
    for (const auto* u : artnet) EXPECT_EQ(u->target, "host:7000");
}

// The group is 239.255 followed by the high and the low byte of the universe: 257 = 1 * 256 + 1
// gives 1.1. It is used only when the address is empty after trimming.
TEST(ApplyDeviceConfig, SacnTargetsAreTheTrimmedAddressOrTheUniverseMulticastGroup) {
    EXPECT_EQ(project::sacn_target("  \t", 257, 5568), "239.255.1.1:5568");
    EXPECT_EQ(project::sacn_target("", 1, 5568), "239.255.0.1:5568");
    EXPECT_EQ(project::sacn_target(" 10.0.0.5 ", 1, 5568), "10.0.0.5:5568");

    CommandHarness h;
    h.with_state([&](StateView& s) {
        auto d = device("s", project::OutputProtocol::Sacn, " ", 5568, {fixture("f", 10, 257)});
        d.sacn_priority = 150;
        s.devices = {d};
    });
    auto config = apply(h);
    const auto sacn = planned<engine::PlannedSacnUniverse>(config);
    ASSERT_EQ(sacn.size(), 1u);
    EXPECT_EQ(sacn[0]->target, "239.255.1.1:5568");
    EXPECT_EQ(sacn[0]->universe, 257);
    EXPECT_EQ(sacn[0]->priority, 150);
}

// Mixes placed fixtures, a fixture without a placement and a placement without a fixture. Only the
// first kind may appear in the layout.
TEST(ApplyDeviceConfig, CanvasLayoutFromPlacedFixtures) {
    CommandHarness h;
    h.with_state([&](StateView& s) {
        auto matrix = fixture("m", 100);
        // 100 LEDs at a width of 30 give 100 / 30 = 3 rows, rounded down.
        matrix.matrix_breite = 30;
        auto strip = fixture("s", 60);
        // The unplaced fixture stays out of the layout but still takes pixels 0 to 6, so m starts
        // at 7.
        s.devices = {device("a", project::OutputProtocol::ArtNet, "h", 1, {fixture("unplaced", 7), matrix}),
                     device("b", project::OutputProtocol::Tpm2, "h", 2, {strip})};
        project::CanvasConfig canvas;
        canvas.polsterung = 5;
        canvas.platzierungen["m"] = {40, 50, 0};
        canvas.platzierungen["s"] = {10, 20, 90};
        // If this entry counted, the smallest x and y would be 0 and the expected positions would
        // shift.
        canvas.platzierungen["gone"] = {0, 0, 0};
        s.led_layout.canvas = canvas;
    });
    auto config = apply(h);
    ASSERT_TRUE(config.canvas_layout);
    const auto& layout = *config.canvas_layout;
    ASSERT_EQ(layout.fixtures.size(), 2u);
    const auto& m = layout.fixtures[0];
    EXPECT_EQ(m.fixture_id, "m");
    EXPECT_EQ(m.breite, 30u);
    EXPECT_EQ(m.hoehe, 3u);
    EXPECT_EQ(m.pixel_start, 7u);
    // The strip turned by 90 degrees is 1 wide and 60 high; min x 10, min y 20.
    const auto& s = layout.fixtures[1];
    // Width and height stay those of the unturned strip; the rotation travels beside them, and
    // only the outer bounds use the turned size.
    EXPECT_EQ(s.breite, 60u);
    EXPECT_EQ(s.hoehe, 1u);
    EXPECT_EQ(s.rotation, 90);
    // Positions shift so that the smallest corner lands on the padding: 10 - 10 + 5 = 5 for the
    // strip, 40 - 10 + 5 = 35 for the matrix.
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(s.y, 5);
    EXPECT_EQ(m.x, 35);
    EXPECT_EQ(m.y, 35);
    // Right edge max(11, 70) - 10 + 10, bottom edge max(80, 53) - 20 + 10.
    EXPECT_EQ(layout.breite, 70);
    EXPECT_EQ(layout.hoehe, 70);
}

// The bounds use the turned size plus padding on both sides: 1 + 2 * 5 = 11 wide and 60 + 2 * 5 =
// 70 high.
TEST(ApplyDeviceConfig, OnePlacedFixtureTurnedSideways) {
    CommandHarness h;
    h.with_state([&](StateView& s) {
        s.devices = {device("a", project::OutputProtocol::ArtNet, "h", 1, {fixture("s", 60)})};
        project::CanvasConfig canvas;
        canvas.polsterung = 5;
        canvas.platzierungen["s"] = {10, 20, 90};
        s.led_layout.canvas = canvas;
    });
    auto config = apply(h);
    ASSERT_TRUE(config.canvas_layout);
    EXPECT_EQ(config.canvas_layout->breite, 11);
    EXPECT_EQ(config.canvas_layout->hoehe, 70);
    EXPECT_EQ(config.canvas_layout->fixtures[0].x, 5);
    EXPECT_EQ(config.canvas_layout->fixtures[0].y, 5);
}

// Having a canvas config is not enough: the layout stays unset until at least one placement
// belongs to a fixture of some device.
TEST(ApplyDeviceConfig, NoPlacementsGiveNoCanvasLayout) {
    CommandHarness h;
    h.with_state([&](StateView& s) {
        s.devices = {device("a", project::OutputProtocol::ArtNet, "h", 1, {fixture("s", 60)})};
        s.led_layout.canvas = project::CanvasConfig{};
    });
    EXPECT_FALSE(apply(h).canvas_layout);
    h.with_state([&](StateView& s) {
        // Placements of fixtures that no device has: none counted.
        s.led_layout.canvas->platzierungen["other"] = {1, 1, 0};
    });
    EXPECT_FALSE(apply(h).canvas_layout);
}

// The offsets are written into the state before the send is tried, and the missing render loop
// does not undo them. No event is raised in that case.
TEST(ApplyDeviceConfig, WithoutRenderLoopItFailsYetTheOffsetsAreRewritten) {
    CommandHarness h(CommandHarness::Options{.render_loop = false});
    h.with_state([&](StateView& s) {
        s.devices = {device("a", project::OutputProtocol::ArtNet, "h", 1, {fixture("x", 10), fixture("y", 5)})};
    });
    EXPECT_EQ(h.call("apply_device_config").text(), "Render-Schleife ist nicht gestartet");
    EXPECT_TRUE(h.events().empty());
    auto list = h.call("list_devices").value();
    EXPECT_EQ(list[0]["fixtures"][0]["pixel_offset"], 0);
    EXPECT_EQ(list[0]["fixtures"][1]["pixel_offset"], 10);
}

// The failures pile up on one harness, and each step shows which one wins. The queue is reported
// as closed although it was full before, and the poisoned lock is reported although the queue is
// still closed, so the state is locked before anything is sent.
TEST(ApplyDeviceConfig, FullOrClosedQueueAndPoisonedLock) {
    CommandHarness h;
    h.fill_queue();
    EXPECT_EQ(h.call("apply_device_config").text(),
              "Senden der Geraete-Konfiguration fehlgeschlagen: no available capacity");
    h.close_queue();
    EXPECT_EQ(h.call("apply_device_config").text(), "Senden der Geraete-Konfiguration fehlgeschlagen: channel closed");
    EXPECT_TRUE(h.events().empty());
    h.poison_state();
    EXPECT_EQ(h.call("apply_device_config").text(),
              "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside");
}

TEST(ApplyDeviceConfig, SizesTheRenderLoopCouldNotHoldAreRefusedBeforeAnythingChanges) {
    // One device gets a fixture per entry in leds; an empty error means that the call must
    // succeed.
    struct Case {
        std::vector<std::uint64_t> leds;
        std::string error;
    };
    // The limit itself is accepted and one LED more is refused: 16777216 + 1 = 16777217.
    // UINT64_MAX + 2 would wrap to 1 and pass as a tiny total, so the sum stops at the largest
    // value.
    const std::vector<Case> cases = {
        {{project::kMaxTotalLeds}, ""},
        // Every universe Art-Net can address, filled with RGB pixels: 32768 x 170.
        {{5'570'560}, ""},
        {{project::kMaxTotalLeds, 1}, "Zu viele LEDs insgesamt: 16777217 (hoechstens 16777216)"},
        {{UINT64_MAX}, "Zu viele LEDs insgesamt: 18446744073709551615 (hoechstens 16777216)"},
        // A sum that would wrap around counts as the largest number.
        {{UINT64_MAX, 2}, "Zu viele LEDs insgesamt: 18446744073709551615 (hoechstens 16777216)"},
    };
    // A new harness per case keeps messages and events of one case out of the next one's checks.
    for (const auto& c : cases) {
        CommandHarness h;
        h.with_state([&](StateView& s) {
            std::vector<project::LedFixture> fixtures;
            for (auto n : c.leds) fixtures.push_back(fixture(fmt::format("f{}", fixtures.size()), n));
            s.devices = {device("a", project::OutputProtocol::Tpm2, "h", 1, fixtures)};
        });
        auto r = h.call("apply_device_config");
        if (c.error.empty()) {
            EXPECT_TRUE(r.ok) << r.json;
            continue;
        }
        EXPECT_EQ(r.text(), c.error);
        // A refusal leaves no trace: nothing queued, no event, and the 999 still in place. With a
        // missing render loop, by contrast, the offsets are already rewritten when the call fails.
        EXPECT_EQ(h.queued(), 0u);
        EXPECT_TRUE(h.events().empty());
        h.with_state([](StateView& s) { EXPECT_EQ(s.devices[0].fixtures[0].pixel_offset, 999u); });
    }

    // A matrix width beyond the 32-bit canvas: refused, not wrapped.
    CommandHarness h;
    h.with_state([&](StateView& s) {
        auto wide = fixture("w", 10);
        // Cut down to its low 32 bits, this width would become 0. The message names 2147483648
        // instead, one more than the limit, and a height of 1 although 10 LEDs do not fill a
        // single row.
        wide.matrix_breite = 1ull << 40;
        s.devices = {device("a", project::OutputProtocol::ArtNet, "h", 1, {wide})};
        project::CanvasConfig canvas;
        canvas.platzierungen["w"] = {0, 0, 0};
        s.led_layout.canvas = canvas;
    });
    EXPECT_EQ(h.call("apply_device_config").text(),
              "Canvas-Layout zu gross: 2147483648 x 1 (hoechstens 2147483647 je Seite)");
    EXPECT_EQ(h.queued(), 0u);

    // Coordinates at both ends of the 32-bit range with padding: too wide, refused.
    h.with_state([&](StateView& s) {
        s.devices[0].fixtures = {fixture("l", 10), fixture("r", 10)};
        // Twice this padding is 8000000000, already more than 32 bits hold, and the distance
        // between the two x values adds 4294967295. The sum needs a wider type to be refused
        // correctly.
        s.led_layout.canvas->polsterung = 4'000'000'000u;
        s.led_layout.canvas->platzierungen = {{"l", {INT32_MIN, 0, 0}}, {"r", {INT32_MAX, 0, 0}}};
    });
    auto r = h.call("apply_device_config");
    EXPECT_FALSE(r.ok);
    // rfind with position 0 matches only at the start of the text, so the reported size is left
    // open.
    EXPECT_EQ(r.text().rfind("Canvas-Layout zu gross: ", 0), 0u) << r.text();
}

}  // namespace
