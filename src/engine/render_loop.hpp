#pragma once

// The render loop: once per frame interval it drains the render queue,
// takes the latest master brightness, renders the live slots or the
// timeline, applies the brightness, feeds the LED preview, sends the
// outputs, emits its events and waits for the next deadline. Runs on the
// thread "render-loop".

#include <memory>
#include <span>
#include <string>
#include <thread>

#include "audio/audio_levels.hpp"
#include "effects/lin_rgba.hpp"
#include "engine/frame_pacer.hpp"
#include "engine/master_brightness.hpp"
#include "engine/live_slot_gate.hpp"
#include "engine/render_loop_state.hpp"
#include "engine/render_queue.hpp"
#include "engine/render_stats.hpp"
#include "platform/clock.hpp"
#include "platform/shell.hpp"
#include "util/result.hpp"

namespace glowmere::engine {

struct RenderLoopOptions {
    std::shared_ptr<platform::Shell> shell;  // events and the preview channel (none: discarded)
    std::shared_ptr<platform::Clock> clock;  // the monotonic clock; SystemClock when null
    audio::SharedAudioLevels audio_source;   // initial audio source; SetAudioSource replaces it
    // Where the loop publishes its slot count and frame facts; one of its own when null.
    std::shared_ptr<LiveSlotGate> slot_gate;
};

class RenderLoop {
public:
    RenderLoop(RenderReceiver receiver, RenderLoopOptions options);

    // One whole frame including the wait for the next deadline. False once a
    // Shutdown was handled (the state is then released).
    bool run_frame();

    // Frames until Shutdown.
    void run();

    // The render thread's state, for tests that drive frames themselves.
    const RenderLoopState& state() const { return state_; }
    const FramePacer& pacer() const { return pacer_; }

private:
    enum class FramePath { Idle, Live, Timeline };

    bool drain();  // false on Shutdown
    void take_master_brightness();
    bool handle(RenderCommand& command);  // false on Shutdown
    // One handler per render command.
    void on(StartEffect& m);
    void on(StopEffect& m);
    void on(UpdateTargetFixtures& m);
    void on(SetParameter& m);
    void on(Shutdown& m);
    void on(GetActiveEffects& m);
    void on(SetSequence& m);
    void on(PlaySequence& m);
    void on(PauseSequence& m);
    void on(StopSequence& m);
    void on(SetSequencePosition& m);
    void on(SetPreviewOverride& m);
    void on(SetSegmentParameter& m);
    void on(SetSequenceLoop& m);
    void on(SetSequenceCrossfade& m);
    void on(GetPlaybackSnapshot& m);
    void on(GetPlaybackStatus& m);
    void on(EditSequence& m);
    void on(ApplyDeviceConfig& m);
    void on(SetDmxMonitor& m);
    void on(SetPreviewChannel& m);
    void on(SetPreviewInterval& m);
    void on(SetTargetFps& m);
    void on(SetAudioSource& m);
    FramePath choose_path() const;
    void render_live();
    std::uint64_t preview_time_ms(FramePath path, platform::TimePoint now) const;
    void shutdown();

    RenderLoopState state_;
    std::shared_ptr<LiveSlotGate> slot_gate_;
    FramePacer pacer_;
    RenderStatsWindow stats_;
    std::string stats_payload_;  // "render-stats", built in place
    std::uint32_t brightness_writes_seen_ = 0;
    bool timeline_shown_ = false;
    bool running_ = true;
};

struct RenderLoopHandle {
    RenderSender sender;
    std::thread thread;
    std::shared_ptr<LiveSlotGate> slot_gate;  // what the loop publishes to
};

// Creates the queue (256 messages) and starts "render-loop" with the initial
// state: 60 fps, brightness 1.0, no sequence, no slots, no outputs, 60 LEDs.
// Fails with "Render-Loop Thread konnte nicht gestartet werden: <reason>".
util::Result<RenderLoopHandle> start_render_loop(RenderLoopOptions options);

}  // namespace glowmere::engine
