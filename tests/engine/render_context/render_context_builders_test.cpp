/*
 * Checks the geometry effects render on: the grid cell of an LED index, the normalised positions
 * of strips, matrices and canvases, and the pixel ranges that fixture ids resolve to. Fixtures are
 * planned as slices of Art-Net universes and resolved to ranges sorted by pixel start; the ranges,
 * with a canvas layout if there is one, then go to the context builders. Contexts hold their
 * positions through pointers, so some tests compare addresses to prove that a cached or scratch
 * list is used again. The last test runs the whole path repeatedly and counts its allocations.
 */
#include <gtest/gtest.h>

#include "engine/output/fixture_index.hpp"
#include "engine/render_context/render_context_builders.hpp"
#include "support/allocation_counter.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using engine::MatrixStart;

namespace {

// Start and count are LED indices across all fixtures, not DMX addresses. A matrix_breite of 0
// makes the slice a strip; 32 pixels at width 8 make four rows.
FixtureSlice slice(std::string id, std::size_t start, std::size_t count, std::size_t matrix_breite = 0,
                   MatrixStart corner = MatrixStart::ObenLinks) {
    FixtureSlice s;
    s.fixture_id = std::move(id);
    s.mapper = create_fixture_mapper(engine::LedType::RGB, 0);
    s.pixel_start = start;
    s.pixel_count = count;
    s.matrix_breite = matrix_breite;
    s.matrix_start = corner;
    return s;
}

PlannedArtNetUniverse route(std::uint16_t universe, std::vector<FixtureSlice> slices) {
    PlannedArtNetUniverse r;
    r.target = "127.0.0.1:6454";
    r.universe = universe;
    r.slices = std::move(slices);
    return r;
}

// Returns a copy for comparing values. Tests about sharing look at ctx.positions itself, because a
// copy loses its identity.
std::vector<Position2D> positions(const RenderContext& ctx) { return *ctx.positions; }

}  // namespace

TEST(MatrixIndexToXy, WiringAndStartCorners) {
    struct Case {
        std::size_t index;
        bool serpentine, vertical;
        MatrixStart corner;
        GridCell expected;
    };
    // All on a grid 4 wide and 3 high. Serpentine reverses every second row: index 4 opens row 1
    // at its right end, x = 3, and index 8 is back at x = 0 in row 2. Vertical wiring fills
    // columns of 3 first, so index 4 is column 1, row 1. The start corner mirrors the result:
    // index 1 from the top right gives x = 3 - 1 = 2. Index 99 is held at the last LED, 11.
    const Case cases[] = {
        {4, true, false, MatrixStart::ObenLinks, {3, 1}},
        {5, true, false, MatrixStart::ObenLinks, {2, 1}},
        {8, true, false, MatrixStart::ObenLinks, {0, 2}},
        {0, true, false, MatrixStart::UntenRechts, {3, 2}},
        {4, false, true, MatrixStart::ObenLinks, {1, 1}},
        {99, true, false, MatrixStart::ObenLinks, matrix_index_to_xy(11, 4, 3, true, false, MatrixStart::ObenLinks)},
        {1, false, false, MatrixStart::ObenRechts, {2, 0}},
        {1, false, false, MatrixStart::UntenLinks, {1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matrix_index_to_xy(c.index, 4, 3, c.serpentine, c.vertical, c.corner), c.expected)
            << "index " << c.index;
    // A width of 0 gives cell (0, 0) even for a mirrored corner, where an unsigned width - 1 would
    // wrap round.
    EXPECT_EQ(matrix_index_to_xy(5, 0, 3, false, false, MatrixStart::UntenRechts), (GridCell{0, 0}));
}

TEST(StripContext, PositionsForFiveOneAndNoLeds) {
    // x is index / (count - 1), here in steps of 1/4, so the first and last LED sit exactly on 0
    // and 1. y stays on the middle line.
    auto ctx = build_strip_render_context(7, 5, 1.5, 0.016);
    EXPECT_EQ(positions(ctx),
              (std::vector<Position2D>{{0, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}, {1, 0.5f}}));
    EXPECT_EQ(*ctx.positions_1d, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(ctx.led_count, 5u);
    // Zero width and height tell a strip from a matrix.
    EXPECT_EQ(ctx.matrix_breite, 0u);
    EXPECT_EQ(ctx.matrix_hoehe, 0u);
    EXPECT_EQ(ctx.frame, 7u);
    EXPECT_DOUBLE_EQ(ctx.time, 1.5);
    EXPECT_FALSE(ctx.audio.has_value());

    // With one LED, count - 1 is 0; the LED goes to 0 instead of dividing by it.
    auto one = build_strip_render_context(0, 1, 0, 0);
    EXPECT_EQ(positions(one), (std::vector<Position2D>{{0, 0.5f}}));
    EXPECT_EQ(*one.positions_1d, (std::vector<float>{0}));
    auto none = build_strip_render_context(0, 0, 0, 0);
    // No LEDs still gives lists that can be dereferenced, just empty ones.
    EXPECT_TRUE(none.positions->empty());
    EXPECT_TRUE(none.positions_1d->empty());
}

TEST(StripContext, SameCountSharesTheCachedList) {
    auto a = build_strip_render_context(0, 37, 0, 0);
    auto b = build_strip_render_context(1, 37, 0, 0);
    auto c = build_strip_render_context(0, 38, 0, 0);
    // The frame numbers differ and the pointers still match: the LED count decides which list is
    // shared.
    EXPECT_EQ(a.positions.get(), b.positions.get());
    EXPECT_EQ(a.positions_1d.get(), b.positions_1d.get());
    EXPECT_NE(a.positions.get(), c.positions.get());
}

TEST(MatrixContext, PositionsAndHeightOne) {
    auto ctx = build_matrix_render_context(0, 12, 4, 3, true, false, MatrixStart::ObenLinks, 0, 0);
    // Index 5 runs backwards in row 1 to cell (2, 1), then is divided by width - 1 = 3 and height
    // - 1 = 2.
    EXPECT_EQ(positions(ctx)[5], (Position2D{2.0f / 3.0f, 0.5f}));
    EXPECT_EQ(ctx.matrix_breite, 4u);
    EXPECT_EQ(ctx.matrix_hoehe, 3u);

    auto row = build_matrix_render_context(0, 4, 4, 1, false, false, MatrixStart::ObenLinks, 0, 0);
    // A single row lies at y = 0, as height - 1 cannot be divided by. A strip of the same length
    // would have 0.5.
    for (const auto& p : positions(row)) EXPECT_EQ(p.y, 0.0f);

    // LEDs beyond the grid take the last cell's position; height 0 gives no positions.
    auto over = build_matrix_render_context(0, 6, 2, 2, false, false, MatrixStart::ObenLinks, 0, 0);
    // Index 3 is the last cell of the 2 x 2 grid, so index 5 shares its position.
    EXPECT_EQ(positions(over)[5], positions(over)[3]);
    EXPECT_TRUE(build_matrix_render_context(0, 6, 2, 0, false, false, MatrixStart::ObenLinks, 0, 0).positions->empty());
}

TEST(CanvasContext, RotatedStripOnCanvas) {
    // A 4 x 1 cell at (2, 0) turned by 90 degrees.
    CanvasFixture strip{{"", 0, 4, 0, false, false, MatrixStart::ObenLinks}, 4, 1, 2, 0, 90};
    std::vector<CanvasFixture> fixtures{strip};
    auto ctx = build_render_context(0, 7, 5, fixtures, 0, 0);
    ASSERT_EQ(ctx.led_count, 4u);
    // Unturned, LED 1 would be at cell (3, 0); the turn puts it at (2, 1). Positions are relative
    // to the 7 x 5 canvas, hence the divisors 6 and 4, not to the fixture.
    EXPECT_EQ(positions(ctx)[1], (Position2D{2.0f / 6.0f, 1.0f / 4.0f}));
    EXPECT_EQ(ctx.matrix_breite, 7u);
    EXPECT_EQ(ctx.matrix_hoehe, 5u);
}

TEST(CanvasContext, PlacedFixturesAreOrderedByPixelStart) {
    CanvasFixture a{{"A", 10, 2, 0, false, false, MatrixStart::ObenLinks}, 2, 1, 0, 0, 0};
    CanvasFixture b{{"B", 0, 3, 0, false, false, MatrixStart::ObenLinks}, 3, 1, 5, 0, 0};
    auto placed = placed_fixtures_by_pixel_start(std::vector<CanvasFixture>{a, b});
    ASSERT_EQ(placed.size(), 2u);
    // x identifies the fixture: 5 belongs to B, which starts at pixel 0 and so moves ahead of A.
    EXPECT_EQ(placed[0].x, 5);
    EXPECT_EQ(placed[1].x, 0);
}

TEST(ResolveSlotTargets, MergesSplitFixturesAndSortsByPixelStart) {
    std::vector<PlannedOutput> artnet;
    // push_back moves each slice in; an initializer list would copy them.
    artnet.push_back(route(1, [] {
        std::vector<FixtureSlice> v;
        v.push_back(slice("F1", 0, 170));
        v.push_back(slice("F3", 300, 10));
        return v;
    }()));
    artnet.push_back(route(2, [] {
        std::vector<FixtureSlice> v;
        v.push_back(slice("F1", 170, 30));
        return v;
    }()));
    // Out of order, with a repeat and an unknown id: neither adds a range, so four ids give two.
    std::vector<std::string> ids{"F3", "F1", "F1", "nope"};
    auto ranges = resolve_slot_targets(ids, artnet);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].fixture_id, "F1");
    EXPECT_EQ(ranges[0].pixel_start, 0u);
    // F1 is split over two universes, 170 + 30 pixels. The parts adjoin and come back as one
    // range.
    EXPECT_EQ(ranges[0].pixel_count, 200u);
    EXPECT_EQ(ranges[1].fixture_id, "F3");
    EXPECT_EQ(ranges[1].pixel_start, 300u);

    std::vector<std::string> unknown{"X"};
    EXPECT_TRUE(resolve_slot_targets(unknown, artnet).empty());
}

TEST(TargetContext, MatricesStripsAndLayouts) {
    std::vector<PlannedOutput> artnet;
    artnet.push_back(route(1, [] {
        std::vector<FixtureSlice> v;
        v.push_back(slice("M1", 0, 32, 8));
        v.push_back(slice("M2", 32, 32, 8));
        v.push_back(slice("S", 64, 10));
        return v;
    }()));
    std::vector<std::string> matrices{"M1", "M2"};
    auto ranges = resolve_slot_targets(matrices, artnet);
    auto ctx = build_target_render_context(ranges, 0, nullptr, 0, 0);
    EXPECT_EQ(ctx.led_count, 64u);
    EXPECT_EQ(ctx.matrix_breite, 8u);
    // Matrices of equal width are stacked: 32 / 8 = 4 rows each, 8 together.
    EXPECT_EQ(ctx.matrix_hoehe, 8u);

    std::vector<std::string> mixed{"M1", "S"};
    auto strip = build_target_render_context(resolve_slot_targets(mixed, artnet), 0, nullptr, 0, 0);
    // A matrix and a strip have no common grid, so their 32 + 10 LEDs are laid out as one strip.
    EXPECT_EQ(strip.led_count, 42u);
    EXPECT_EQ(strip.matrix_breite, 0u);

    CanvasLayout layout;
    layout.breite = 8;
    layout.hoehe = 4;
    layout.fixtures.push_back({{"M2", 32, 32, 0, false, false, MatrixStart::ObenLinks}, 8, 4, 0, 0, 0});
    auto placed = build_target_render_context(ranges, 0, &layout, 0, 0);
    // Only M2 is placed in the layout, so the 32 LEDs of M1 drop out although its range was
    // passed.
    EXPECT_EQ(placed.led_count, 32u);
    EXPECT_EQ(placed.matrix_breite, 8u);

    // The scratch variant gives the same context and reuses its positions.
    ContextScratch scratch;
    auto first = build_target_render_context(ranges, 1, &layout, 0.5, 0, scratch);
    auto second = build_target_render_context(ranges, 2, &layout, 0.6, 0, scratch);
    EXPECT_EQ(*first.positions, *placed.positions);
    // The position list is the same object in both frames, while frame number and time are taken
    // anew from each call.
    EXPECT_EQ(first.positions.get(), second.positions.get());
    EXPECT_EQ(second.frame, 2u);
    EXPECT_DOUBLE_EQ(second.time, 0.6);
}

TEST(CanvasContext, WarmCallsWithIdsLongerThanTheShortStringBufferAllocateNothing) {
    // Real fixture ids are 36-character UUIDs: copying them into the scratch
    // must reuse its storage once warm.
    const std::string a = "0b6f2c3e-9d1a-4c5b-8e7f-112233445566";
    const std::string b = "7c8d9e0f-1a2b-4c3d-9e4f-665544332211";
    std::vector<PlannedOutput> artnet;
    artnet.push_back(route(1, [&] {
        std::vector<FixtureSlice> v;
        v.push_back(slice(a, 0, 2));
        v.push_back(slice(b, 2, 2));
        return v;
    }()));
    CanvasLayout layout;
    layout.breite = 4;
    layout.hoehe = 2;
    // The layout lists the later fixture first, so its order differs from the pixel order.
    layout.fixtures.push_back({{b, 2, 2, 0, false, false, MatrixStart::ObenLinks}, 2, 1, 0, 1, 0});
    layout.fixtures.push_back({{a, 0, 2, 0, false, false, MatrixStart::ObenLinks}, 2, 1, 0, 0, 0});
    // Built once, outside the frame function, so its own allocations are not counted.
    const FixtureIndex index(artnet, &layout);
    ResolvedTargets targets;
    const std::vector<std::string> ids{b};
    // One scratch per context: the two cover different LEDs, and each must find its own storage
    // warm.
    ContextScratch all_scratch;
    ContextScratch target_scratch;
    auto frame = [&](std::uint64_t n) {
        // Must come before the target context is built, which reads the ranges resolved here.
        targets.refresh(ids, index);
        auto all = build_all_leds_render_context(n, 4, &layout, 0, 0, all_scratch);
        auto one = build_target_render_context(targets, n, &layout, 0, 0, target_scratch);
        return std::pair{all.led_count, one.led_count};
    };
    // Frame 0 is the warm-up as well as the check: all four LEDs, and two for the one target.
    EXPECT_EQ(frame(0), (std::pair<std::size_t, std::size_t>{4, 2}));
    const long before = glowmere::testing::allocation_count();
    // Only the counts leave the frame function. Its contexts are gone when it returns, so none
    // still holds on to positions when the next frame begins.
    for (std::uint64_t n = 1; n <= 3; ++n) frame(n);
    EXPECT_EQ(glowmere::testing::allocation_count(), before);
}
