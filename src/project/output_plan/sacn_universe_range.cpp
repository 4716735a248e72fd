/*
 * Finds the universes of each sACN device that lie outside the allowed range, using the same split
 * as the output plan but making no slices and changing no fixture.
 */
#include "project/output_plan/sacn_universe_range.hpp"

#include <set>

#include "project/output_plan/fixture_slices.hpp"

namespace glowmere::project {

std::vector<UnreceivableSacnUniverse> unreceivable_sacn_universes(const std::vector<Device>& devices) {
    std::vector<UnreceivableSacnUniverse> out;
    for (const auto& device : devices) {
        if (device.protocol != OutputProtocol::Sacn) continue;
        std::set<std::uint16_t> universes;  // ascending, as the plan's routes of one device
        // Pixel base 0 will do, since only the universe numbers are kept. The set drops repeats,
        // so a universe shared by several fixtures is reported once per device.
        for (const auto& fixture : device.fixtures)
            for (const auto& range : split_universes(universe_split_input(fixture, 0, fixture.channel_align)))
                universes.insert(range.universe);
        for (const auto universe : universes)
            if (universe < kFirstSacnUniverse || universe > kLastSacnUniverse) out.push_back({device.name, universe});
    }
    return out;
}

}  // namespace glowmere::project
