#pragma once

// What the DMX-universe routes (Art-Net, sACN) share: 512 channel bytes in
// the sender's staged packet, zeroed and mapped from the slices each frame.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/output/fixture_mapper.hpp"
#include "engine/output/route_interface.hpp"

namespace glowmere::engine {

// Zeroes the universe and maps the slices into it.
void map_universe(std::uint8_t* channels, std::span<const FixtureSlice> slices, std::span<const LinRgba> pixels);

template <class PlanType, class SenderType>
struct UniverseRoute {
    using Plan = PlanType;
    using Sender = SenderType;

    const Plan* plan = nullptr;
    Sender* sender = nullptr;
    std::size_t slot = 0;                 // the sender's staged packet
    std::uint8_t* channels = nullptr;     // its 512 channel bytes, or `unsent`'s
    std::unique_ptr<DmxUniverse> unsent;  // without a sender the route is mapped all the same (the monitor sees it)

    void bind() {
        if (sender) {
            channels = sender->channels(slot).data();
        } else {
            unsent = std::make_unique<DmxUniverse>();
            channels = unsent->data();
        }
    }
    void map(std::span<const LinRgba> pixels) { map_universe(channels, plan->slices, pixels); }
    MonitoredBytes monitored() const { return {plan->universe, {channels, kDmxUniverseSize}}; }
};

}  // namespace glowmere::engine
