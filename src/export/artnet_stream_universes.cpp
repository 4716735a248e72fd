/*
 * Decides which universes a recording holds and combines the devices' frames into them. Planning
 * runs once and turns each device's spans into block numbers, then into sources that point into
 * one sorted universe list. Merging runs for every frame and only follows those sources, so its
 * output blocks must be in the order of that list.
 */
#include "export/artnet_stream_universes.hpp"

#include <algorithm>
#include <map>

namespace glowmere::exports {

std::vector<std::uint64_t> blocks_in_use(std::span<const ExportChannelSpan> spans, std::uint16_t base_universe) {
    std::vector<std::uint64_t> blocks;
    for (const auto& span : spans) {
        // LEDs begin every `channels` positions within a range, never further
        // apart than a block, so every block from the first LED's to the last
        // LED's holds a beginning.
        for (const auto& range : dmx_channel_ranges(span, base_universe)) {
            // A range shorter than one LED holds no beginning, and the subtraction for the last
            // LED relies on this check.
            if (range.end - range.start < span.channels) continue;
            const std::uint64_t first = range.start / kDmxBlockSize;
            // With 3 channels and a range from 0 to 513, the last LED begins at 510, so only block
            // 0 is listed although channel 512 lies in block 1.
            const std::uint64_t last = (range.end - span.channels) / kDmxBlockSize;
            for (std::uint64_t k = first; k <= last; ++k) blocks.push_back(k);
        }
    }
    // Several ranges can touch the same block, and each block may be listed only once per device.
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    return blocks;
}

ArtnetStreamPlan plan_artnet_stream(std::span<const FrameLayout> devices,
                                    std::span<const std::vector<ExportChannelSpan>> spans) {
    struct Pending {
        std::size_t device;
        std::uint64_t block;
        std::uint16_t universe;
    };
    std::vector<Pending> pending;
    std::map<std::uint16_t, std::size_t> index;
    for (std::size_t d = 0; d < devices.size() && d < spans.size(); ++d) {
        const std::uint16_t base = devices[d].base_universe;
        for (const std::uint64_t k : blocks_in_use(spans[d], base)) {
            if (k >= devices[d].block_count) continue;
            const auto universe = static_cast<std::uint16_t>(base + k);
            pending.push_back({d, k, universe});
            // The map serves as a sorted set here; the 0 is a placeholder, since positions are
            // known only after all devices are collected. If device 0 feeds universe 4 and device
            // 1 universe 2, device 0's source ends up with index 1.
            index.emplace(universe, 0);
        }
    }
    ArtnetStreamPlan plan;
    for (auto& [universe, position] : index) {
        position = plan.universes.size();
        plan.universes.push_back(universe);
    }
    for (const auto& p : pending) plan.sources.push_back({p.device, p.block, index[p.universe]});
    return plan;
}

void merge_artnet_frame(const ArtnetStreamPlan& plan, std::span<const std::vector<std::uint8_t>> device_frames,
                        std::span<DmxBlock> out) {
    // The blocks are reused between frames, and OR could never switch a bit of the previous frame
    // off.
    for (auto& block : out) block.fill(0);
    for (const auto& source : plan.sources) {
        if (source.device >= device_frames.size() || source.universe >= out.size()) continue;
        const auto& frame = device_frames[source.device];
        const std::uint64_t from = source.block * kDmxBlockSize;
        // Comparing `from` first keeps the subtraction from wrapping. A block that is not
        // completely inside the frame is skipped.
        if (from > frame.size() || kDmxBlockSize > frame.size() - from) continue;
        DmxBlock& target = out[source.universe];
        const std::uint8_t* bytes = frame.data() + from;
        for (std::size_t i = 0; i < kDmxBlockSize; ++i) target[i] |= bytes[i];
    }
}

}  // namespace glowmere::exports
