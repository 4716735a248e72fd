#pragma once

// The DMX monitor: every fourth output frame, the bytes of the route the
// front end selected, as they were sent, in the "dmx-monitor" event. The
// output step copies the selected route; this keeps the selection and the
// frame count and emits the event.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/event_payloads.hpp"
#include "platform/shell.hpp"

namespace glowmere::engine {

class DmxMonitor {
public:
    static constexpr std::uint8_t kEveryNthFrame = 4;

    // Selects a route index (absent switches off) and restarts the count.
    void select(std::optional<std::size_t> index);
    std::optional<std::size_t> selected() const { return index_; }

    // Start of the output step of a non-idle frame: counts the frame. Gives
    // the route index to copy when the monitor is due in this frame.
    std::optional<std::size_t> begin_frame();

    // After the last route, in a due frame: emits "dmx-monitor" with the
    // copied route, or null when the index matched none.
    void emit(platform::Shell& shell, std::size_t total_routes, const DmxMonitorUniverseView* universe) const;

private:
    std::optional<std::size_t> index_;
    std::uint8_t counter_ = 0;
};

}  // namespace glowmere::engine
