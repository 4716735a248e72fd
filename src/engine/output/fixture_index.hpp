#pragma once

// Fixture id -> its pixel range and geometry, built once per output
// configuration so that rendering finds a target fixture without scanning
// every route's slices.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/output/fixture_geometry.hpp"
#include "engine/output/output_config.hpp"

namespace glowmere::engine {

struct IndexedFixture {
    FixtureGeometry range;                // all of the fixture's slices merged
    std::optional<CanvasFixture> placed;  // its canvas cell, pixel count taken from the range
    std::size_t rank = 0;                 // order of first appearance among the routes
};

class FixtureIndex {
public:
    // An empty index: no target resolves.
    FixtureIndex();
    // The outputs' slices in output order; the first slice of a fixture gives
    // its geometry. `layout` places the fixtures on the canvas.
    FixtureIndex(std::span<const PlannedOutput> outputs, const CanvasLayout* layout);
    explicit FixtureIndex(const OutputConfig& config);

    const IndexedFixture* find(std::string_view fixture_id) const;
    // Distinct for every index built in this process; tells a resolved target list
    // that it is stale.
    std::uint64_t generation() const { return generation_; }

private:
    void add_slices(std::span<const FixtureSlice> slices);

    std::vector<IndexedFixture> fixtures_;
    std::map<std::string, std::size_t, std::less<>> by_id_;
    std::uint64_t generation_;
};

// A target list resolved through an index: one range per known fixture, sorted
// by pixel start (ties in order of first appearance), and their canvas cells.
class ResolvedTargets {
public:
    // Resolves again only when the index or the list changed; a frame whose
    // targets stayed costs one comparison of the list and allocates nothing.
    void refresh(std::span<const std::string> ids, const FixtureIndex& index);

    std::span<const FixtureGeometry> ranges() const { return ranges_; }
    // The canvas cells of the ranges that have one, in range order.
    std::span<const CanvasFixture> placed() const { return placed_; }

private:
    void resolve(std::span<const std::string> ids, const FixtureIndex& index);

    std::optional<std::uint64_t> generation_;
    std::vector<std::string> ids_;
    std::vector<const IndexedFixture*> found_;
    std::vector<FixtureGeometry> ranges_;
    std::vector<CanvasFixture> placed_;
};

}  // namespace glowmere::engine
