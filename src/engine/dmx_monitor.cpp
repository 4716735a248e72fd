/*
 * Gates the monitor event: select must not run between begin_frame and emit, since emit reads the
 * selection again and would pair a new index with the old copy.
 */
#include "engine/dmx_monitor.hpp"

#include "engine/event_names.hpp"

namespace glowmere::engine {

void DmxMonitor::select(std::optional<std::size_t> index) {
    index_ = index;
    counter_ = 0;
}

std::optional<std::size_t> DmxMonitor::begin_frame() {
    if (!index_) return std::nullopt;
    // After a selection, counts 1 to 3 give nothing; the fourth resets.
    if (++counter_ < kEveryNthFrame) return std::nullopt;
    counter_ = 0;
    return index_;
}

void DmxMonitor::emit(platform::Shell& shell, std::size_t total_routes, const DmxMonitorUniverseView* universe) const {
    if (!index_) return;
    try {
        shell.emit_event(events::kDmxMonitor, dmx_monitor_payload(*index_, total_routes, universe));
    } catch (...) {
        // A failed emission is ignored; the frame goes on.
    }
}

}  // namespace glowmere::engine
