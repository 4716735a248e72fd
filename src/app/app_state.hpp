#pragma once

// The shared application state (`zustand` for the commands): everything that
// outlives one command and does not belong to the render thread. One lock
// guards the whole record; it is taken before any other lock and held only to
// read or change fields. An exception leaving a locked region poisons it, and
// later users report "poisoned lock: another task failed inside" behind their
// own prefix.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/control_config_load.hpp"
#include "effects/effect_registry.hpp"
#include "engine/render_queue.hpp"
#include "mcp/mcp_config_load.hpp"
#include "project/device.hpp"
#include "project/led_layout.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::app {

// The cue triggered last; `kind` is "look" or "show".
struct ActiveCue {
    std::string number;
    std::string label;
    std::string kind;
    friend bool operator==(const ActiveCue&, const ActiveCue&) = default;
};

struct AppState {
    std::vector<project::Device> devices;           // in insertion order
    std::optional<std::string> network_interface;   // IPv4 address chosen for output
    std::optional<std::string> pending_open_file;   // a project file waiting for the front end
    std::optional<std::string> pending_deep_link;   // a deep link waiting for the front end
    std::optional<ActiveCue> active_cue;
    project::LedLayout led_layout;                  // no positions, preview shown, no canvas
    effects::EffectRegistry effect_registry;        // filled once by run
    mcp::SharedMcpConfig mcp_config;                // the handles never change
    control::SharedControlConfig control_config;
    std::optional<engine::RenderSender> render_sender;  // set by set-up, never changed
    float master_brightness = 1.0f;                 // 0..1
    // Joining later with their subsystems: the cue list and the audio
    // capture handles.
};

using AppStateHandle = std::shared_ptr<util::PoisonableMutex<AppState>>;

inline AppStateHandle make_app_state_handle(AppState state) {
    return std::make_shared<util::PoisonableMutex<AppState>>(std::move(state));
}

}  // namespace glowmere::app
