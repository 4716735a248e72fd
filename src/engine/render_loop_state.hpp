#pragma once

// Everything the render thread owns. Created by start_render_loop, moved into
// the thread, never shared.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/audio_levels.hpp"
#include "effects/lin_rgba.hpp"
#include "engine/dmx_monitor.hpp"
#include "engine/led_preview.hpp"
#include "engine/live_slots.hpp"
#include "engine/output/fixture_index.hpp"
#include "engine/output/output_config.hpp"
#include "engine/output/output_router.hpp"
#include "engine/render_command.hpp"
#include "engine/render_queue.hpp"
#include "engine/timeline/timeline_state.hpp"
#include "platform/clock.hpp"
#include "platform/shell.hpp"

namespace glowmere::engine {

inline constexpr std::size_t kInitialLedCount = 60;

struct RenderLoopState {
    RenderReceiver receiver;
    std::shared_ptr<platform::Shell> shell;
    std::shared_ptr<platform::Clock> clock;

    std::uint32_t target_fps = 60;
    float master_brightness = 1.0f;
    std::vector<effects::LinRgba> pixels = std::vector<effects::LinRgba>(kInitialLedCount, effects::kBlankPixel);
    std::size_t led_count = kInitialLedCount;
    std::vector<effects::LinRgba> canvas_scratch =
        std::vector<effects::LinRgba>(kInitialLedCount, effects::kBlankPixel);
    std::optional<CanvasLayout> canvas_layout;
    FixtureIndex fixtures;  // of the applied output configuration

    LiveSlots slots;
    audio::SharedAudioLevels audio_source;
    std::optional<audio::AudioLevels> audio_snapshot;
    TimelineState timeline;
    std::unique_ptr<OutputRouter> outputs = std::make_unique<OutputRouter>();
    LedPreview preview;
    DmxMonitor dmx_monitor;
    std::uint64_t frame_counter = 0;
    // Snapshot readers of this frame, answered once its commands are taken.
    std::vector<ReplySender<PlaybackSnapshot>> snapshot_readers;

    // End of the previous render step: source of the time since the last frame.
    platform::TimePoint last_render{};

    // Copies the analysis record when its lock is free; keeps the previous
    // snapshot when it is busy or poisoned; none without a source.
    void refresh_audio_snapshot();
};

}  // namespace glowmere::engine
