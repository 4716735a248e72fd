#pragma once

// The names of the events the back end sends the front end. Every layer that
// emits one takes its name from here, so a renamed event changes in one place.

#include <string_view>

namespace glowmere::engine::events {

// Live effect slots (the front doors and the render loop).
inline constexpr std::string_view kEffectStarted = "effekt-gestartet";
inline constexpr std::string_view kEffectStopped = "effekt-gestoppt";
inline constexpr std::string_view kParameterChanged = "parameter-geaendert";
inline constexpr std::string_view kScriptError = "script-error";

// The device list changed (the device, fixture and project front doors).
inline constexpr std::string_view kDevicesUpdated = "geraete-aktualisiert";

// The render loop.
inline constexpr std::string_view kRenderStats = "render-stats";
inline constexpr std::string_view kDmxMonitor = "dmx-monitor";
inline constexpr std::string_view kSequenceState = "sequence-state";
inline constexpr std::string_view kSequenceReplaced = "sequence-replaced";

// The control actions.
inline constexpr std::string_view kMasterBrightness = "master-brightness";
inline constexpr std::string_view kCueTriggered = "cue-triggered";

// The application shell.
inline constexpr std::string_view kMenuAction = "menu-action";
inline constexpr std::string_view kOpenProjectFile = "open-project-file";
inline constexpr std::string_view kDeepLinkPending = "deep-link-pending";

}  // namespace glowmere::engine::events
