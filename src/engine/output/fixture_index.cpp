/*
 * Collapses the slices of the planned outputs into one entry per fixture id and turns lists of
 * target ids into sorted pixel ranges. Construction merges the slices first and then attaches
 * canvas cells. A target list remembers the generation of the index it was resolved with, so
 * refresh can skip resolve while that number and the ids stay the same.
 */
#include "engine/output/fixture_index.hpp"

#include <algorithm>
#include <atomic>

namespace glowmere::engine {
namespace {

std::uint64_t next_generation() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// Widens the range to span both, so a gap between them counts as covered: start 0, count 170
// merged with start 170, count 130 gives start 0, count 300. The end is computed first because it
// needs the old pixel_start.
void merge_slice(FixtureGeometry& range, const FixtureSlice& slice) {
    const std::size_t end = std::max(range.pixel_start + range.pixel_count, slice.pixel_start + slice.pixel_count);
    range.pixel_start = std::min(range.pixel_start, slice.pixel_start);
    range.pixel_count = end > range.pixel_start ? end - range.pixel_start : 0;
}

}  // namespace

FixtureIndex::FixtureIndex() : generation_(next_generation()) {}

FixtureIndex::FixtureIndex(std::span<const PlannedOutput> outputs, const CanvasLayout* layout)
    : generation_(next_generation()) {
    for_each_in_output_order(outputs, [this](const PlannedOutput& output) { add_slices(slices_of(output)); });
    if (!layout) return;
    for (auto& fixture : fixtures_) {
        const auto& id = fixture.range.fixture_id;
        auto placed = std::find_if(layout->fixtures.begin(), layout->fixtures.end(),
                                   [&](const CanvasFixture& f) { return f.fixture_id == id; });
        if (placed == layout->fixtures.end()) continue;
        fixture.placed = *placed;
        fixture.placed->pixel_count = fixture.range.pixel_count;
    }
}

void FixtureIndex::add_slices(std::span<const FixtureSlice> slices) {
    for (const auto& slice : slices) {
        if (auto it = by_id_.find(slice.fixture_id); it != by_id_.end()) {
            merge_slice(fixtures_[it->second].range, slice);
            continue;
        }
        // The map holds a position, not a pointer, because push_back may move the entries. It is
        // taken before the push, so it equals the new entry's position.
        by_id_.emplace(slice.fixture_id, fixtures_.size());
        fixtures_.push_back({static_cast<const FixtureGeometry&>(slice), std::nullopt, fixtures_.size()});
    }
}

FixtureIndex::FixtureIndex(const OutputConfig& config)
    : FixtureIndex(config.outputs, config.canvas_layout ? &*config.canvas_layout : nullptr) {}

const IndexedFixture* FixtureIndex::find(std::string_view fixture_id) const {
    auto it = by_id_.find(fixture_id);
    return it == by_id_.end() ? nullptr : &fixtures_[it->second];
}

void ResolvedTargets::refresh(std::span<const std::string> ids, const FixtureIndex& index) {
    if (generation_ == index.generation() && std::equal(ids.begin(), ids.end(), ids_.begin(), ids_.end())) return;
    resolve(ids, index);
}

void ResolvedTargets::resolve(std::span<const std::string> ids, const FixtureIndex& index) {
    generation_ = index.generation();
    ids_.assign(ids.begin(), ids.end());
    found_.clear();
    for (const auto& id : ids) {
        const IndexedFixture* fixture = index.find(id);
        // Unknown ids are dropped. A repeated id yields the same pointer, so comparing pointers is
        // enough to keep it once.
        if (fixture && std::find(found_.begin(), found_.end(), fixture) == found_.end()) found_.push_back(fixture);
    }
    std::sort(found_.begin(), found_.end(), [](const IndexedFixture* a, const IndexedFixture* b) {
        if (a->range.pixel_start != b->range.pixel_start) return a->range.pixel_start < b->range.pixel_start;
        // Ranks are unique within an index, so the result does not depend on std::sort being
        // unstable.
        return a->rank < b->rank;
    });
    ranges_.clear();
    placed_.clear();
    for (const auto* fixture : found_) {
        ranges_.push_back(fixture->range);
        if (fixture->placed) placed_.push_back(*fixture->placed);
    }
}

}  // namespace glowmere::engine
