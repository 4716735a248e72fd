#pragma once

// Which universes an Art-Net stream recording holds and how each device's
// laid-out frame feeds them. A device's block k is universe base + k of that
// device; only blocks in which at least one LED begins are recorded (the
// trailing channels of an LED that straddles into the next universe alone do
// not make it one). Devices that feed the same universe are merged by OR.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "export/channel_layout.hpp"
#include "export/dmx_block.hpp"

namespace glowmere::exports {

// The block indices (from the device's base universe) in which an LED begins, ascending.
std::vector<std::uint64_t> blocks_in_use(std::span<const ExportChannelSpan> spans, std::uint16_t base_universe);

struct ArtnetStreamPlan {
    struct Source {
        std::size_t device = 0;
        std::uint64_t block = 0;   // in the device's laid-out frame
        std::size_t universe = 0;  // index into `universes`
    };
    std::vector<std::uint16_t> universes;  // ascending
    std::vector<Source> sources;           // device order, then block order
};

// `devices[d]` is device d's frame layout (plan_frame_layout of its spans)
// and `spans[d]` its spans.
ArtnetStreamPlan plan_artnet_stream(std::span<const FrameLayout> devices,
                                    std::span<const std::vector<ExportChannelSpan>> spans);

// One frame of the recording: `device_frames[d]` is device d's frame laid out
// by its FrameLayout. `out` holds one block per planned universe.
void merge_artnet_frame(const ArtnetStreamPlan& plan, std::span<const std::vector<std::uint8_t>> device_frames,
                        std::span<DmxBlock> out);

}  // namespace glowmere::exports
