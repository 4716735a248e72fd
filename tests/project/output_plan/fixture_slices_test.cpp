/*
 * Checks how one fixture is cut into slices, one per DMX universe, and when that split is logged.
 * Each result pairs a universe number with a slice that holds a pixel range and copies of the
 * fixture's colour and matrix settings. The last two arguments are the pixel base, which is added
 * to the slice starts, and whether pixels may straddle a universe border. A log capture has to
 * exist before the split is called, since the line is written during the call.
 */
#include <gtest/gtest.h>

#include "project/output_plan/fixture_slices.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace gp = glowmere::project;
namespace gl = glowmere::log;

namespace {

// The colour order, matrix width and matrix start are set so that the copies in the slices can be
// checked. The serpentine flag is left at its default, which the slices are expected to carry as
// true.
gp::LedFixture fixture(std::uint64_t leds) {
    gp::LedFixture f;
    f.id = "fx-1";
    f.name = "Theke";
    f.led_type = gp::LedType::RGB;
    f.universe = 1;
    f.start_address = 1;
    f.led_count = leds;
    f.color_order = {2, 1, 0};
    f.matrix_breite = 20;
    f.matrix_start = gp::MatrixStart::UntenRechts;
    return f;
}

}  // namespace

TEST(UniverseSplit, WorkedExampleAlignedLogsOnce) {
    gl::ScopedCapture capture;
    auto slices = gp::split_fixture_universes(fixture(200), 0, true);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].first, 1);
    EXPECT_EQ(slices[0].second.pixel_start, 0u);
    // 512 channels hold 170 whole RGB pixels, 510 channels, plus two channels of the next pixel,
    // so 171 pixels touch this universe. The second slice starts again at pixel 170 and skips the
    // two channels already placed.
    EXPECT_EQ(slices[0].second.pixel_count, 171u);
    EXPECT_EQ(slices[0].second.skip_channels, 0u);
    EXPECT_EQ(slices[1].first, 2);
    EXPECT_EQ(slices[1].second.pixel_start, 170u);
    EXPECT_EQ(slices[1].second.pixel_count, 30u);
    EXPECT_EQ(slices[1].second.skip_channels, 2u);
    EXPECT_EQ(slices[1].second.start_address, 1);

    auto records = capture.sink().records();
    // One line per fixture, not one per slice.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, gl::Level::Info);
    EXPECT_EQ(records[0].target, "device_commands");
    EXPECT_EQ(records[0].message,
              "Fixture 'Theke' (RGB, 200 LEDs, 3 ch/LED) exceeds universe 1 from addr 1 "
              "\xE2\x86\x92 split across multiple universes (channel-aligned)");
}

TEST(UniverseSplit, UnalignedLineHasNoSuffixAndSlicesCopyTheFixture) {
    gl::ScopedCapture capture;
    auto slices = gp::split_fixture_universes(fixture(200), 0, false);
    ASSERT_EQ(slices.size(), 2u);
    // Without straddling only the 170 whole pixels go into the first universe, and the next slice
    // starts on a fresh pixel with nothing to skip.
    EXPECT_EQ(slices[0].second.pixel_count, 170u);
    EXPECT_EQ(slices[1].second.skip_channels, 0u);
    EXPECT_TRUE(
        capture.sink().contains("Fixture 'Theke' (RGB, 200 LEDs, 3 ch/LED) exceeds universe 1 from addr 1 "
                                "\xE2\x86\x92 split across multiple universes"));
    for (const auto& [u, s] : slices) {
        EXPECT_EQ(s.fixture_id, std::optional<std::string>("fx-1"));
        EXPECT_EQ(s.color_order, (std::vector<std::uint8_t>{2, 1, 0}));
        ASSERT_NE(s.mapper, nullptr);
        EXPECT_EQ(s.mapper->channel_count(), 3u);
        EXPECT_EQ(s.matrix_breite, 20u);
        EXPECT_TRUE(s.matrix_serpentin);
        EXPECT_EQ(s.matrix_start, gp::MatrixStart::UntenRechts);
    }
    // Each slice has a mapper object of its own; the two do not share one.
    EXPECT_NE(slices[0].second.mapper.get(), slices[1].second.mapper.get());
}

TEST(UniverseSplit, ReverseCountsFromTheEnd) {
    auto f = fixture(200);
    f.reverse = true;
    auto slices = gp::split_fixture_universes(f, 0, true);
    ASSERT_EQ(slices.size(), 2u);
    // The first universe takes the last 171 of 200 pixels, so it starts at 200 - 171 = 29. The
    // second covers pixels 0 to 29, and pixel 29 is the one split between them.
    EXPECT_EQ(slices[0].second.pixel_start, 29u);
    EXPECT_EQ(slices[0].second.pixel_count, 171u);
    EXPECT_EQ(slices[1].second.pixel_start, 0u);
    EXPECT_TRUE(slices[0].second.reverse);
}

TEST(UniverseSplit, NoLineForOneSliceOrNoLeds) {
    gl::ScopedCapture capture;
    EXPECT_TRUE(gp::split_fixture_universes(fixture(0), 0, true).empty());
    // 170 RGB pixels need 510 channels and fit, so no split takes place and nothing is logged.
    EXPECT_EQ(gp::split_fixture_universes(fixture(170), 0, true).size(), 1u);
    // address 511 unaligned: the only slice is in the next universe, nothing logged
    auto f = fixture(5);
    // From address 511 only two channels are left, too few for a whole RGB pixel. All five pixels
    // move to universe 2, and the start of 12 is the pixel base passed in.
    f.start_address = 511;
    auto slices = gp::split_fixture_universes(f, 12, false);
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].first, 2);
    EXPECT_EQ(slices[0].second.pixel_start, 12u);
    EXPECT_TRUE(capture.sink().records().empty());
}

TEST(UniverseSplit, LineNamesConfiguredUniverseAndAddress) {
    gl::ScopedCapture capture;
    auto f = fixture(200);
    f.led_type = gp::LedType::RGBW;
    f.universe = 7;
    f.start_address = 0;  // placed at universe 8 address 1, but logged as configured
    auto slices = gp::split_fixture_universes(f, 0, false);
    // At four channels a universe holds 128 pixels, so 200 need two slices, beginning in universe
    // 8.
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].first, 8);
    EXPECT_TRUE(
        capture.sink().contains("Fixture 'Theke' (RGBW, 200 LEDs, 4 ch/LED) exceeds universe 7 from addr 0 "
                                "\xE2\x86\x92 split across multiple universes"));
}
