#pragma once

// The planned outputs of one type in plan order, for tests that read what a
// configuration holds per protocol.

#include <variant>
#include <vector>

#include "engine/output/output_config.hpp"

namespace glowmere::testing {

template <class Planned>
std::vector<const Planned*> planned(const engine::OutputConfig& config) {
    std::vector<const Planned*> found;
    for (const auto& output : config.outputs)
        if (const auto* p = std::get_if<Planned>(&output)) found.push_back(p);
    return found;
}

}  // namespace glowmere::testing
