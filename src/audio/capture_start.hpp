#pragma once

// Starting a capture up to the point where the application keeps its
// handles: the microphone permission, the capture thread and its verdict
// (waited for at most 5 s), then the analysis thread. Attaching the levels to
// the render loop and storing the handles belong to the caller.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "audio/audio_host.hpp"
#include "audio/audio_workers.hpp"
#include "audio/capture_handles.hpp"
#include "audio/permission.hpp"
#include "platform/clock.hpp"

namespace glowmere::audio {

inline constexpr auto kStartupReportTimeout = std::chrono::seconds(5);

struct CaptureEnvironment {
    std::shared_ptr<AudioHost> host;
    std::shared_ptr<MicrophonePermission> permission;
    std::shared_ptr<AudioWorkers> workers;
    // Paces the permission polls and the start-up wait (a fake one in tests);
    // the threads themselves run on real time.
    std::shared_ptr<platform::Clock> clock;
};

// The handles of the running capture, or the error text of the start. A
// capture thread that answers only after the 5 s wait finds its stop flag set
// and releases the device.
util::Result<AudioCaptureHandles> start_capture_threads(const CaptureEnvironment& env,
                                                        std::optional<std::string> device_name);

}  // namespace glowmere::audio
