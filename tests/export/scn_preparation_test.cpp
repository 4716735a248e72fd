/*
 * Checks how fixtures and an optional port configuration become an export plan, or a refusal with
 * a fixed text. Fixtures are first laid out over 512-byte universes, then sample frames are
 * rendered and logged, and then the rules on aux ports, colour widths, alignment and port coverage
 * are applied. The tests supply frames through CountingSource, which fills a frame with one value
 * derived from its index and keeps a list of the indices asked for. Captured log records, that
 * index list and the returned plan together show both the result and the order in which the steps
 * ran.
 */
#include <fmt/format.h>

#include "export/scn_preparation.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace glowmere::exports {
namespace {

using Spans = std::vector<ExportChannelSpan>;
using project::ControllerPort;
using project::ExportKonfiguration;

// The literal 3 is the channel count, so the span takes 3 × leds bytes. Universe and address count
// from 1, which puts the default address at the first byte of a universe.
ExportChannelSpan rgb(std::uint64_t leds, std::uint16_t universe, std::uint16_t address = 1, bool align = false) {
    return {leds, 3, universe, address, align};
}

// Members are set by name, so the ones not listed here keep the defaults of ControllerPort. An aux
// port in these tests has 0 pixels, since its data is no part of the pixel block.
ControllerPort port(std::string name, std::uint16_t pixels, std::uint16_t universe, std::uint16_t address = 1,
                    bool aux = false) {
    ControllerPort p;
    p.name = std::move(name);
    p.pixel_count = pixels;
    p.start_universe = universe;
    p.start_address = address;
    p.ist_aux = aux;
    return p;
}

// Frame i of the device: its channel bytes (Σ LEDs × channels), each i + 1
// modulo 256.
class CountingSource final : public FrameSource {
public:
    // Sums bytes over the fixtures without universe padding: 170 RGB LEDs give 510, not 512. The
    // non-zero counts expected in the log lines rest on this sum.
    explicit CountingSource(const Spans& spans) {
        for (const auto& s : spans) frame_bytes_ += s.led_count * s.channels;
    }
    // The index is noted before the stop test, so a refused frame still appears in rendered. Only
    // device 0 is filled, so the caller must pass at least one buffer. The value wraps: index 120
    // gives 121 (0x79), 240 gives 241 (0xf1) and 255 gives 0.
    bool render(std::uint64_t index, std::span<std::vector<std::uint8_t>> devices) override {
        rendered.push_back(index);
        if (index == stop_at) return false;
        devices[0].assign(frame_bytes_, static_cast<std::uint8_t>(index + 1));
        return true;
    }
    std::vector<std::uint64_t> rendered;
    // The default is the largest 64-bit value, which no frame index used here reaches, so
    // rendering runs through unless a test lowers it.
    std::uint64_t stop_at = ~std::uint64_t{0};

private:
    std::uint64_t frame_bytes_ = 0;
};

// Fixes the frame rate at 30 and the length at 10 frames, which is where the "10 frames rendered"
// log text comes from. The source is local, so a test that needs the rendered indices has to build
// its own and call prepare_scn_export itself.
util::Result<ScnPlan> prepare(const Spans& spans, const std::optional<ExportKonfiguration>& config = std::nullopt) {
    CountingSource source(spans);
    return prepare_scn_export(spans, config, 30, 10, source);
}

// Both ends are included: indices(0, 120) holds 121 entries. The largest 64-bit value must not be
// passed as the end, because i would wrap to 0 and the loop would not finish.
std::vector<std::uint64_t> indices(std::uint64_t from, std::uint64_t to) {
    std::vector<std::uint64_t> out;
    for (auto i = from; i <= to; ++i) out.push_back(i);
    return out;
}

// Keeps the order of the records, so comparing the result with a list checks the sequence and the
// absence of extra lines as well as the texts.
std::vector<std::string> messages(const log::CaptureSink& sink) {
    std::vector<std::string> out;
    for (const auto& r : sink.records()) out.push_back(r.message);
    return out;
}

// 170 RGB LEDs take 510 of the 512 bytes, the most that fits one universe. With no configuration
// the fixture itself becomes the output and gets a generated name.
TEST(ScnPreparation, SingleStripOf170) {
    log::ScopedCapture capture;
    const auto plan = prepare({rgb(170, 1)});
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_EQ(plan->anchor, 1);
    EXPECT_TRUE(plan->frames_as_laid_out);
    EXPECT_FALSE(plan->aux_universe.has_value());
    ScnLayout expected;
    // The third value counts universes from the anchor, so universe 1 with anchor 1 gives 0.
    expected.descriptors = {{170, 0, 0}};
    expected.output_count = 1;
    expected.pixel_universes = 1;
    expected.framerate = 30;
    expected.white = 0;
    expected.mapping_rule = 1;
    EXPECT_EQ(plan->layout, expected);
    EXPECT_EQ(plan->output_names, (std::vector<std::string>{"Fixture 1"}));
    EXPECT_TRUE(capture.sink().contains("SCN export: 10 frames rendered, universes 1..1 (1 × 512 = 512 bytes/frame)"));
    EXPECT_TRUE(capture.sink().contains("SCN export: no ExportKonfiguration, using 1 fixtures as outputs"));
}

// 171 RGB LEDs need 513 bytes, one more than a universe holds. Without alignment the last LED
// moves to the next universe as a whole, which is mapping rule 1; with it the file carries rule 2.
// Both forms take two universes, so the rule is what tells them apart.
TEST(ScnPreparation, StripOf171) {
    const auto moved = prepare({rgb(171, 1)});
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved->layout.pixel_universes, 2u);
    EXPECT_EQ(moved->layout.mapping_rule, 1);
    EXPECT_EQ(moved->frames.block_count, 2u);
    const auto straddling = prepare({rgb(171, 1, 1, true)});
    ASSERT_TRUE(straddling.ok());
    EXPECT_EQ(straddling->layout.mapping_rule, 2);
    EXPECT_EQ(straddling->layout.pixel_universes, 2u);
}

TEST(ScnPreparation, AuxUniverseOutsideThePixelBlock) {
    // The fixtures occupy four universes, but the layout runs without a break from 1 to 10. The
    // pixel block covers 1 to 3, so the frames can't be stored as laid out and have to be cut into
    // a pixel part and an aux part.
    ExportKonfiguration config;
    config.ports = {port("Port 1", 170, 1), port("Port 2", 170, 2), port("Port 3", 170, 3),
                    port("Aux", 0, 10, 1, true)};
    config.controller_port_anzahl = 4;
    const Spans spans{rgb(170, 1), rgb(170, 2), rgb(170, 3), rgb(1, 10)};
    log::ScopedCapture capture;
    const auto plan = prepare(spans, config);
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_EQ(plan->anchor, 1);
    EXPECT_EQ(plan->layout.pixel_universes, 3u);
    EXPECT_EQ(plan->aux_universe, std::optional<std::uint16_t>(10));
    EXPECT_FALSE(plan->frames_as_laid_out);
    EXPECT_EQ(plan->layout.aux_ports, 1u);
    // This comes from controller_port_anzahl less the aux ports, 4 − 1.
    EXPECT_EQ(plan->layout.output_count, 3u);
    EXPECT_EQ(plan->layout.descriptors, (std::vector<ScnDescriptor>{{170, 0, 0}, {170, 0, 1}, {170, 0, 2}}));
    EXPECT_EQ(plan->output_names, (std::vector<std::string>{"Port 1", "Port 2", "Port 3"}));
    EXPECT_TRUE(capture.sink().contains(
        "SCN export: using ExportKonfiguration with 3 pixel ports + 1 aux (controller_port_anzahl=4)"));

    // The laid-out frame covers universes 1..10; the pixel block is 1..3, the aux block universe 10.
    std::vector<std::uint8_t> laid_out(plan->frames.frame_bytes(), 0);
    ASSERT_EQ(laid_out.size(), 10u * 512);
    // Marks the first byte of each block with its universe number: block 0 gets 1 and block 9 gets
    // 10. A copy from the wrong block then shows up as a wrong number.
    for (std::size_t k = 0; k < 10; ++k) laid_out[k * 512] = static_cast<std::uint8_t>(k + 1);
    // The fill value differs from the three expected marks, so a block that was never written
    // fails the checks below.
    std::vector<std::uint8_t> pixels(3 * 512, 0xEE);
    rebase_universe_frame(laid_out, plan->frames.base_universe, plan->anchor, 3, pixels);
    EXPECT_EQ(pixels[0], 1);
    EXPECT_EQ(pixels[512], 2);
    EXPECT_EQ(pixels[1024], 3);
    DmxBlock aux;
    // Universe 10 in a layout based at 1 is block 9, which starts at byte 4608 and was marked 10
    // above.
    scn_aux_block(laid_out, plan->frames.base_universe, 10, aux);
    EXPECT_EQ(aux[0], 10);
}

TEST(ScnPreparation, FixtureBelowTheAnchorIsLeftOut) {
    ExportKonfiguration config;
    config.ports = {port("Port 1", 170, 5)};
    log::ScopedCapture capture;
    // The second fixture needs 513 bytes and so covers universes 2 and 3, both wholly below the
    // port at 5. That brings a warning and not a refusal; a fixture that crosses the anchor is
    // refused, as the Refusals test shows.
    const auto plan = prepare({rgb(170, 5), rgb(171, 2)}, config);
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_EQ(plan->anchor, 5);
    EXPECT_EQ(plan->layout.pixel_universes, 1u);
    EXPECT_FALSE(plan->frames_as_laid_out);
    EXPECT_TRUE(capture.sink().contains(
        "SCN export: fixture on universe(s) [2, 3] lies below the lowest pixel-port universe 5 — no output reads it, "
        "data not exported"));

    // Re-anchored: block 0 is universe 5 of a layout based at universe 2.
    std::vector<std::uint8_t> laid_out(plan->frames.frame_bytes(), 0);
    // Universe 5 less base 2 is block 3, byte 1536 of the 2048 laid out. After rebasing to the
    // anchor it must be byte 0.
    laid_out[3 * 512] = 0x42;
    std::vector<std::uint8_t> pixels(512, 0);
    rebase_universe_frame(laid_out, plan->frames.base_universe, plan->anchor, 1, pixels);
    EXPECT_EQ(pixels[0], 0x42);
}

TEST(ScnPreparation, PortsAndOutputCount) {
    ExportKonfiguration config;
    config.ports = {port("A", 170, 1), port("Aux", 0, 9, 1, true), port("B", 0, 0)};
    config.controller_port_anzahl = 8;
    const auto plan = prepare({rgb(170, 1)}, config);
    ASSERT_TRUE(plan.ok()) << plan.error();
    // 8 controller ports less 1 aux port give 7, although just two pixel ports are configured. The
    // output count therefore can't be taken from the number of descriptors, which is 2 here.
    EXPECT_EQ(plan->layout.output_count, 7u);
    EXPECT_EQ(plan->layout.aux_ports, 1u);
    // A port below the anchor gets offset 0; one without pixels is written, not checked.
    EXPECT_EQ(plan->layout.descriptors, (std::vector<ScnDescriptor>{{170, 0, 0}, {0, 0, 0}}));

    // 32 ports is the largest table that passes; the Refusals test covers 33. Only P0 has pixels,
    // so the other 31 have no bytes that a fixture would have to cover.
    std::vector<ControllerPort> many;
    for (int i = 0; i < 32; ++i) many.push_back(port(fmt::format("P{}", i), i == 0 ? 170 : 0, 1));
    config = {many, 32};
    EXPECT_TRUE(prepare({rgb(170, 1)}, config).ok());
}

// Every refusal, each case passing the checks before its own, in the order the checks run.
TEST(ScnPreparation, Refusals) {
    // The whole error text is compared, so a change of wording in the checks has to be made here
    // too.
    struct Case {
        const char* name;
        Spans spans;
        std::optional<ExportKonfiguration> config;
        std::string text;
    };
    std::vector<ControllerPort> ports33;
    // The ports have no pixels, so they can't fail the coverage check and their number alone
    // causes the refusal.
    for (int i = 0; i < 33; ++i) ports33.push_back(port(fmt::format("P{}", i), 0, 1));
    // Some cases rest on arithmetic. 171 RGB LEDs from universe 3 spill into 4, the aux universe;
    // from universe 4 they spill into 5, the anchor. A port of 10 pixels at address 301 reads
    // channels 300 to 329, while 100 LEDs fill only 0 to 299. The RGB and RGBW case mixes
    // alignment too, and expecting the width text proves that the width check comes first.
    const Case cases[] = {
        {"two aux ports",
         {rgb(170, 1)},
         ExportKonfiguration{{port("A", 170, 1), port("X", 0, 8, 1, true), port("Y", 0, 9, 1, true)}, 3},
         "The .scn format has only been observed with a single aux DMX stream (\"Aux1\"); this configuration marks 2 "
         "ports as aux."},
        {"fixture on aux and pixel universes",
         {rgb(170, 1), rgb(171, 3)},
         ExportKonfiguration{{port("A", 170, 1), port("X", 0, 4, 1, true)}, 2},
         "A fixture spans both the aux DMX universe and pixel universes (universes [3, 4]) — move it entirely into one "
         "of the two."},
        {"fixture crossing below the anchor",
         {rgb(170, 5), rgb(171, 4)},
         ExportKonfiguration{{port("A", 170, 5)}, 1},
         "A fixture spans universes [4, 5] and crosses below the lowest pixel-port universe 5 — the .scn pixel block "
         "cannot store universes below its anchor. Move the fixture fully above it, or lower the port's start universe "
         "to cover it."},
        {"no pixel fixture", {rgb(0, 1)}, std::nullopt, "Keine Pixel-Fixtures in diesem Device konfiguriert."},
        {"aux inside the pixel range",
         {rgb(170, 1), rgb(170, 3)},
         ExportKonfiguration{{port("A", 170, 1), port("B", 170, 3), port("X", 0, 2, 1, true)}, 3},
         "The aux DMX universe 2 lies inside the pixel universe range 1..3 — the .scn pixel block is contiguous, so "
         "the aux universe must sit outside it."},
        {"RGB and RGBW (and mixed align)",
         {rgb(10, 1), {10, 4, 2, 1, true}},
         std::nullopt,
         "The .scn format can only carry a single color format per file (RGB or RGBW). This device mixes pixel widths "
         "[3, 4].\n\nIf one of these is an aux DMX channel (e.g. a single DMX fixture on its own universe), mark its "
         "port with the 'Aux' checkbox in the export dialog — aux data is stored as a separate stream and does not "
         "count as pixels. Otherwise split the export per LED type."},
        {"RGBCCT alone",
         {{10, 5, 1, 1, false}},
         std::nullopt,
         "The .scn format can only carry a single color format per file (RGB or RGBW). This device mixes pixel widths "
         "[5].\n\nIf one of these is an aux DMX channel (e.g. a single DMX fixture on its own universe), mark its "
         "port with the 'Aux' checkbox in the export dialog — aux data is stored as a separate stream and does not "
         "count as pixels. Otherwise split the export per LED type."},
        {"mixed channel align",
         {rgb(10, 1), rgb(10, 2, 1, true)},
         std::nullopt,
         "The .scn format stores one pixel-to-universe mapping rule for the whole file, but the fixtures of this "
         "device mix 'Channel Align' on and off. Set it identically on every fixture, then export again."},
        {"33 ports",
         {rgb(170, 1)},
         ExportKonfiguration{ports33, 33},
         "The .scn descriptor table holds at most 32 ports; this configuration has 33."},
        {"port reading past the fixtures",
         {rgb(100, 1)},
         ExportKonfiguration{{port("Port 1", 100, 1), port("Port 2", 10, 1, 301)}, 2},
         "The .scn output descriptors do not match the rendered DMX data — the exported file would not reproduce the "
         "live output.\n\nAffected outputs: 'Port 2' (universe +0, channel 300)\n\nCorrect the port's start universe / "
         "start address so it matches the fixtures behind it."},
    };
    for (const auto& c : cases) {
        log::ScopedCapture capture;
        const auto plan = prepare(c.spans, c.config);
        // Reading the error makes sense only for a refused plan, so an accepted one ends the test
        // here and names its case.
        ASSERT_FALSE(plan.ok()) << c.name;
        EXPECT_EQ(plan.error(), c.text) << c.name;
    }
}

TEST(ScnPreparation, CoverageFailureIsLogged) {
    log::ScopedCapture capture;
    // Port 2 reads universe 2 while the fixture fills only universe 1. The log gives the place
    // relative to the anchor and from zero: universe 2 becomes +1 and address 1 becomes channel 0.
    ExportKonfiguration config{{port("Port 1", 100, 1), port("Port 2", 10, 2, 1)}, 2};
    ASSERT_FALSE(prepare({rgb(100, 1)}, config).ok());
    EXPECT_TRUE(capture.sink().contains(
        "SCN export aborted: 1 output(s) read bytes the rendered fixtures do not cover: 'Port 2' (universe +1, channel "
        "0)"));
}

TEST(ScnPreparation, LogLines) {
    log::ScopedCapture capture;
    log_scn_fixtures(Spans{rgb(170, 1), {8, 4, 2, 5, true}}, 25);
    EXPECT_TRUE(capture.sink().contains("SCN export: 2 fixtures, framerate=25"));
    EXPECT_TRUE(capture.sink().contains("  Fixture 0: 170 LEDs, 3 bpp, universe=1, start_addr=1"));
    EXPECT_TRUE(capture.sink().contains("  Fixture 1: 8 LEDs, 4 bpp, universe=2, start_addr=5"));

    std::vector<std::uint8_t> frame(1024, 0);
    frame[0] = 0xFF;
    // Byte 600 lies in the second universe at offset 88. It counts towards the 2 non-zero bytes
    // but falls outside the four bytes shown for u1, which therefore stay 00000000.
    frame[600] = 3;
    log_scn_frame_sample(0, frame, 2);
    EXPECT_TRUE(capture.sink().contains("  DMX Frame 0: 1024 bytes, 2 non-zero, 2 universes"));
    EXPECT_TRUE(capture.sink().contains("  Frame 0: u0=[ff000000] u1=[00000000]"));
    log_scn_frame_sample(120, frame, 2);
    EXPECT_TRUE(capture.sink().contains("  Frame 120: u0=[ff000000] u1=[00000000]"));
    // Taken after the samples of frames 0 and 120, so an unchanged count shows that frame 121 logs
    // nothing at all.
    const auto before = capture.sink().records().size();
    log_scn_frame_sample(121, frame, 2);
    EXPECT_EQ(capture.sink().records().size(), before);
}

// The universe layout, then frame 0's summary and the samples of frames 0,
// 120 and 240, then the checks with their warnings and the outputs: for an
// export that passes and for one that is refused.
TEST(ScnPreparation, SamplesAreLoggedBetweenTheLayoutAndTheChecks) {
    struct Case {
        const char* name;
        Spans spans;
        std::optional<ExportKonfiguration> config;
        std::uint64_t frames;
        bool accepted;
        std::vector<std::string> lines;  // every line, in order
        std::vector<std::uint64_t> rendered;
    };
    // Rendering starts at 0 and stops after the last sampled frame below the frame count: 250
    // frames render 0 to 240, 130 frames render 0 to 120, and with 121 frames index 120 is just
    // reached. The non-zero counts add up the LED bytes, such as 10 × 3 + 10 × 4 = 70 and 510 +
    // 513 = 1023. The width refusal comes before the line about the outputs, the coverage refusal
    // after it.
    const Case cases[] = {
        {"one strip, 250 frames",
         {rgb(170, 1)},
         std::nullopt,
         250,
         true,
         {"SCN export: 250 frames rendered, universes 1..1 (1 × 512 = 512 bytes/frame)",
          "  DMX Frame 0: 512 bytes, 510 non-zero, 1 universes", "  Frame 0: u0=[01010101]",
          "  Frame 120: u0=[79797979]", "  Frame 240: u0=[f1f1f1f1]",
          "SCN export: no ExportKonfiguration, using 1 fixtures as outputs"},
         indices(0, 240)},
        {"refused for its widths, 130 frames",
         {rgb(10, 1), {10, 4, 2, 1, false}},
         std::nullopt,
         130,
         false,
         {"SCN export: 130 frames rendered, universes 1..2 (2 × 512 = 1024 bytes/frame)",
          "  DMX Frame 0: 1024 bytes, 70 non-zero, 2 universes", "  Frame 0: u0=[01010101] u1=[01010101]",
          "  Frame 120: u0=[79797979] u1=[79797979]"},
         indices(0, 120)},
        {"a fixture below the anchor, one frame",
         // 171 LEDs from universe 2: the last LED moves to universe 3.
         {rgb(170, 5), rgb(171, 2)},
         ExportKonfiguration{{port("Port 1", 170, 5)}, 1},
         1,
         true,
         {"SCN export: 1 frames rendered, universes 2..5 (4 × 512 = 2048 bytes/frame)",
          "  DMX Frame 0: 2048 bytes, 1023 non-zero, 4 universes",
          "  Frame 0: u0=[01010101] u1=[01010100] u2=[00000000] u3=[01010101]",
          "SCN export: fixture on universe(s) [2, 3] lies below the lowest pixel-port universe 5 — no output reads it, "
          "data not exported",
          "SCN export: using ExportKonfiguration with 1 pixel ports + 0 aux (controller_port_anzahl=1)"},
         {0}},
        {"refused for its coverage, 121 frames",
         {rgb(100, 1)},
         ExportKonfiguration{{port("Port 1", 100, 1), port("Port 2", 10, 2, 1)}, 2},
         121,
         false,
         {"SCN export: 121 frames rendered, universes 1..1 (1 × 512 = 512 bytes/frame)",
          "  DMX Frame 0: 512 bytes, 300 non-zero, 1 universes", "  Frame 0: u0=[01010101]",
          "  Frame 120: u0=[79797979]",
          "SCN export: using ExportKonfiguration with 2 pixel ports + 0 aux (controller_port_anzahl=2)",
          "SCN export aborted: 1 output(s) read bytes the rendered fixtures do not cover: 'Port 2' (universe +1, "
          "channel 0)"},
         indices(0, 120)},
    };
    for (const auto& c : cases) {
        log::ScopedCapture capture;
        // A fresh source for each case keeps the index lists apart and outlives the call, so the
        // list can be compared afterwards.
        CountingSource source(c.spans);
        const auto plan = prepare_scn_export(c.spans, c.config, 30, c.frames, source);
        EXPECT_EQ(plan.ok(), c.accepted) << c.name;
        EXPECT_EQ(messages(capture.sink()), c.lines) << c.name;
        EXPECT_EQ(source.rendered, c.rendered) << c.name;
    }
}

// With the threshold at Warn the sample lines would be dropped, so no frame is rendered for them.
// The plan must still succeed, which shows that it doesn't depend on frame contents.
TEST(ScnPreparation, SamplesAreNotRenderedWithoutInfo) {
    auto sink = std::make_shared<log::CaptureSink>();
    log::install_sink(sink, log::Level::Warn, true);
    const Spans spans{rgb(170, 1)};
    CountingSource source(spans);
    const auto plan = prepare_scn_export(spans, std::nullopt, 30, 250, source);
    // The sink is removed before the first expectation, so later tests don't log into it. The
    // shared pointer held here keeps its records readable.
    log::remove_sink();
    EXPECT_TRUE(plan.ok());
    EXPECT_TRUE(source.rendered.empty());
    EXPECT_TRUE(sink->records().empty());
}

TEST(ScnPreparation, ACalledOffSampleEndsThePreparation) {
    log::ScopedCapture capture;
    const Spans spans{rgb(170, 1)};
    CountingSource source(spans);
    // Index 7 is no sampled frame; it is rendered on the way to 120. A false from the source must
    // therefore end the preparation at any rendered frame, not just at a logged one.
    source.stop_at = 7;
    const auto plan = prepare_scn_export(spans, std::nullopt, 30, 250, source);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), "Export abgebrochen");
    // Eight indices, since the source notes 7 before it refuses it.
    EXPECT_EQ(source.rendered, indices(0, 7));
    // This line belongs to the checks after sampling, so its absence shows that they were not
    // reached.
    EXPECT_FALSE(capture.sink().contains("SCN export: no ExportKonfiguration, using 1 fixtures as outputs"));
}

TEST(ScnPreparation, MergedRanges) {
    using R = std::vector<ChannelRange>;
    // The input is unsorted on purpose. {0, 5} and {5, 8} merely touch and still merge, {10, 20}
    // and {15, 30} overlap, and the gap from 8 to 10 keeps the first two results apart.
    EXPECT_EQ(merge_channel_ranges(R{{10, 20}, {0, 5}, {5, 8}, {15, 30}, {40, 41}}), (R{{0, 8}, {10, 30}, {40, 41}}));
    EXPECT_TRUE(merge_channel_ranges(R{}).empty());
}

}  // namespace
}  // namespace glowmere::exports
