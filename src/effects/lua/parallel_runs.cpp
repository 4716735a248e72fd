/*
 * Cuts a range of entries into consecutive runs, at most one per state.
 */
#include "effects/lua/parallel_runs.hpp"

#include <algorithm>

namespace glowmere::effects::lua {

std::size_t split_runs(std::size_t n, std::size_t states, std::array<Run, kMaxStates>& runs) {
    states = std::clamp<std::size_t>(states, 1, kMaxStates);
    // Rounding up can leave states without a run: 9 entries over 8 states give chunk 2 and five
    // runs.
    const std::size_t chunk = std::max<std::size_t>(1, (n + states - 1) / states);
    std::size_t count = 0;
    for (std::size_t start = 0; start < n && count < kMaxStates; start += chunk) {
        runs[count++] = Run{start, std::min(chunk, n - start)};
    }
    return count;
}

}  // namespace glowmere::effects::lua
