#pragma once

// E1.31 receivers take universes 1 to 63999 and ignore the others. The plan
// still sends an sACN route on any universe its fixtures name; applying the
// device configuration says which of them no receiver will take.

#include <cstdint>
#include <string>
#include <vector>

#include "project/device.hpp"

namespace glowmere::project {

inline constexpr std::uint16_t kFirstSacnUniverse = 1;
inline constexpr std::uint16_t kLastSacnUniverse = 63999;

struct UnreceivableSacnUniverse {
    std::string device_name;
    std::uint16_t universe = 0;
    friend bool operator==(const UnreceivableSacnUniverse&, const UnreceivableSacnUniverse&) = default;
};

// Each sACN device's routes outside 1..63999 (the universes its fixtures
// span, as the plan splits them), in device order, each universe once.
std::vector<UnreceivableSacnUniverse> unreceivable_sacn_universes(const std::vector<Device>& devices);

}  // namespace glowmere::project
