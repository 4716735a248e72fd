#pragma once

// The names of the events the render loop, the operations and the control
// actions send the front end. Every layer below the application that emits
// one takes its name from here, so a renamed event changes in one place; the
// application shell's own events are in app/app_event_names.hpp.

#include <string_view>

namespace glowmere::engine::events {

// Live effect slots (the effect operations and the render loop).
inline constexpr std::string_view kEffectStarted = "effekt-gestartet";
inline constexpr std::string_view kEffectStopped = "effekt-gestoppt";
inline constexpr std::string_view kParameterChanged = "parameter-geaendert";
inline constexpr std::string_view kScriptError = "script-error";

// The device list changed: announced by operations::announce_devices_updated
// after a device, fixture, group or device-configuration operation succeeded.
inline constexpr std::string_view kDevicesUpdated = "geraete-aktualisiert";

// The render loop.
inline constexpr std::string_view kRenderStats = "render-stats";
inline constexpr std::string_view kDmxMonitor = "dmx-monitor";
inline constexpr std::string_view kSequenceState = "sequence-state";
inline constexpr std::string_view kSequenceReplaced = "sequence-replaced";

// The control actions.
inline constexpr std::string_view kMasterBrightness = "master-brightness";
inline constexpr std::string_view kCueTriggered = "cue-triggered";

}  // namespace glowmere::engine::events
