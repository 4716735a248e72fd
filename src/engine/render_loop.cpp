/*
 * Turns queued commands, elapsed time and audio levels into one frame of pixels, then passes that
 * frame to the preview and the outputs. run_frame drains the queue first, so the handlers have
 * finished changing state_ before choose_path picks live slots, timeline or idle, and the rest of
 * the frame sees one settled configuration. Rendering writes state_.pixels, brightness scales them
 * in place, and preview and outputs read the same buffer in that order. A Shutdown releases the
 * state and ends run, while an exception costs only the current frame. start_render_loop builds
 * the loop on the calling thread and then hands it to the render thread.
 */
#include "engine/render_loop.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <system_error>
#include <type_traits>
#include <variant>

#include "engine/event_names.hpp"
#include "engine/event_payloads.hpp"
#include "engine/render_loop_timeline.hpp"
#include "engine/script_budget.hpp"
#include "engine/timeline/timeline_playback.hpp"
#include "protocol/output_protocol.hpp"
#include "util/log.hpp"

namespace glowmere::engine {
namespace {

constexpr const char* kTarget = "render_loop";

// Truncates, so 16.9 ms gives 16. The duration must not be negative, because the unsigned cast
// would wrap it to a huge value.
std::uint64_t whole_ms(platform::Duration d) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// "artnet_uni=2 sacn_uni=1 udp=1" for the statistics line: each protocol's
// routes under its label, those that send DMX universes first, each group in
// the protocol table's order. Fits the buffer's inline storage.
void append_route_counts(fmt::memory_buffer& out, const OutputRouter& outputs) {
    for (const bool universes : {true, false}) {
        for (const auto& names : protocol::kOutputProtocols) {
            if (names.sends_universes != universes) continue;
            // A separator is written only once something is in the buffer, so the buffer must
            // arrive empty or the text starts with a space.
            if (out.size() > 0) out.push_back(' ');
            fmt::format_to(std::back_inserter(out), "{}={}", names.route_count_label,
                           outputs.route_count(names.protocol));
        }
    }
}

}  // namespace

// A removed source clears the snapshot here, at the next live render, and not when the
// SetAudioSource command is handled.
void RenderLoopState::refresh_audio_snapshot() {
    if (!audio_source) {
        audio_snapshot.reset();
        return;
    }
    auto& cell = *audio_source;
    if (cell.poisoned.load(std::memory_order_acquire)) return;
    // The attempt never blocks: if another thread holds the lock, this frame renders with the
    // previous levels instead of arriving late.
    std::unique_lock lock(cell.mutex, std::try_to_lock);
    // Poisoning is tested again under the lock, since it may have been set after the first test.
    if (!lock.owns_lock() || cell.poisoned.load(std::memory_order_relaxed)) return;
    audio_snapshot = cell.levels;
}

namespace {

// Stands in when no shell was given: events and preview frames go nowhere.
class DiscardingShell final : public platform::Shell {
public:
    void emit_event(std::string_view, std::string) override {}
    bool send_channel(platform::ChannelId, std::span<const std::uint8_t>) override { return false; }
};

}  // namespace

RenderLoop::RenderLoop(RenderReceiver receiver, RenderLoopOptions options)
    : pacer_(
          [&]() -> platform::Clock& {
              // Members are initialized before the constructor body runs, so the default clock has
              // to be created here. The body then moves the same clock into state_, and pacer and
              // state share one time base.
              if (!options.clock) options.clock = std::make_shared<platform::SystemClock>();
              return *options.clock;
          }(),
          kDefaultTargetFps) {
    state_.receiver = std::move(receiver);
    // There is a shell in every case, which is why the frame code dereferences it without a null
    // check.
    state_.shell = options.shell ? std::move(options.shell) : std::make_shared<DiscardingShell>();
    state_.clock = std::move(options.clock);
    state_.outputs = std::make_unique<OutputRouter>(state_.clock);
    state_.audio_source = std::move(options.audio_source);
    slot_gate_ = options.slot_gate ? std::move(options.slot_gate) : std::make_shared<LiveSlotGate>();
    state_.slots.report_to(slot_gate_);
    // Publishes the initial 60 LEDs and 60 fps, so holders of the gate have frame facts before the
    // first command arrives.
    slot_gate_->publish_frame(state_.led_count, state_.target_fps);
    const auto now = state_.clock->now();
    // Pacer, statistics and last_render start from one clock reading, so the first frame's times
    // are all measured from the same instant.
    pacer_.start(now);
    stats_.start(now);
    state_.last_render = now;
    stats_payload_.reserve(128);  // the once-a-second event never grows it
}

// Leaves state_.outputs null, so no frame may run afterwards; run_frame ensures this by testing
// running_ before anything else.
void RenderLoop::shutdown() {
    // Releases everything at once; queued messages behind the Shutdown are
    // dropped with the receiving end (their requesters' waits fail).
    running_ = false;
    state_.slots.clear();
    state_.timeline = TimelineState{};
    state_.outputs.reset();
    state_.preview.set_channel(std::nullopt);
    state_.audio_source.reset();
    state_.receiver.release();
}

// Handlers take the message by reference and may move its contents out, so a command is spent
// after this call.
bool RenderLoop::handle(RenderCommand& command) {
    if (std::holds_alternative<Shutdown>(command)) return false;
    std::visit([this](auto& message) { on(message); }, command);
    return true;
}

void RenderLoop::on(StartEffect& m) {
    // A shown timeline outranks live slots in choose_path, so it has to yield or the new effect
    // could stay hidden behind it.
    yield_to_live_effect(state_.timeline);
    const auto now = state_.clock->now();
    state_.slots.start(std::move(m), now);
    // Idle frames do not advance last_render. Without this reset, an effect started after ten idle
    // seconds would get a first delta of about ten seconds.
    state_.last_render = now;
}

void RenderLoop::on(StopEffect& m) { state_.slots.stop(m.slot_id); }

void RenderLoop::on(UpdateTargetFixtures& m) { state_.slots.update_targets(std::move(m)); }

void RenderLoop::on(SetParameter& m) { state_.slots.set_parameter(std::move(m)); }

// Needed only because std::visit must compile for every alternative; handle returns before
// visiting a Shutdown.
void RenderLoop::on(Shutdown&) {}

void RenderLoop::on(GetActiveEffects& m) {
    // An exception while building or delivering the reply is dropped, so a failed request does not
    // abort the frame and the commands queued behind it.
    try {
        m.reply.set_value(state_.slots.active_effects());
    } catch (...) {
    }
}

void RenderLoop::on(SetSequence& m) { handle_set_sequence(state_, std::move(m)); }

void RenderLoop::on(PlaySequence&) { handle_play_sequence(state_); }

void RenderLoop::on(PauseSequence&) { pause_sequence(state_.timeline); }

void RenderLoop::on(StopSequence&) { stop_sequence(state_.timeline); }

void RenderLoop::on(SetSequencePosition& m) { handle_set_sequence_position(state_, m); }

void RenderLoop::on(SetPreviewOverride& m) { state_.timeline.preview_override = m.position_ms; }

void RenderLoop::on(SetSegmentParameter& m) { handle_set_segment_parameter(state_, std::move(m)); }

void RenderLoop::on(SetSequenceLoop& m) { set_sequence_loop(state_.timeline, m.loop_active); }

void RenderLoop::on(SetSequenceCrossfade& m) { set_sequence_crossfade(state_.timeline, m.crossfade_ms); }

void RenderLoop::on(GetPlaybackSnapshot& m) { handle_get_playback_snapshot(state_, std::move(m)); }

void RenderLoop::on(GetPlaybackStatus& m) { handle_get_playback_status(state_, std::move(m)); }

void RenderLoop::on(EditSequence& m) { handle_edit_sequence(state_, std::move(m)); }

void RenderLoop::on(ApplyDeviceConfig& m) {
    auto& s = state_;
    auto& config = m.config;
    // The order matters: the index reads the complete config, the layout is moved out next, and
    // the router takes the remainder last. led_count must therefore be copied before apply_config.
    s.fixtures = FixtureIndex(config);
    s.canvas_layout = std::move(config.canvas_layout);
    // Resizing keeps the colours of LEDs that remain and blanks only added ones: going from 60 to
    // 100 leaves 0 to 59 as they were.
    s.pixels.resize(config.led_count, effects::kBlankPixel);
    s.canvas_scratch.resize(config.led_count, effects::kBlankPixel);
    s.led_count = config.led_count;
    slot_gate_->publish_frame(s.led_count, s.target_fps);
    s.outputs->apply_config(std::move(config));
}

void RenderLoop::on(SetDmxMonitor& m) { state_.dmx_monitor.select(m.index); }

void RenderLoop::on(SetPreviewChannel& m) { state_.preview.set_channel(m.channel); }

void RenderLoop::on(SetPreviewInterval& m) { state_.preview.set_interval(m.frames); }

void RenderLoop::on(SetTargetFps& m) {
    auto& s = state_;
    // Pacer, gate and log all receive the clamped rate, not the requested one.
    s.target_fps = clamp_target_fps(m.fps);
    pacer_.set_target_fps(s.target_fps);
    slot_gate_->publish_frame(s.led_count, s.target_fps);
    log::info(kTarget, "Render loop target FPS: {}", s.target_fps);
}

void RenderLoop::on(SetAudioSource& m) {
    // Read before the move takes the pointer out of the message.
    const bool given = m.source != nullptr;
    state_.audio_source = std::move(m.source);
    if (given) log::info(kTarget, "Audio source set");
    else log::info(kTarget, "Audio source removed");
}

bool RenderLoop::drain() {
    for (;;) {
        auto received = try_recv_render_command(state_.receiver);
        // Any status other than a message ends the drain and lets the frame continue; only a
        // Shutdown command stops the loop.
        if (received.status != RecvStatus::Message) return true;
        if (!handle(*received.message)) return false;
    }
}

// Compares the write counter and not the value, so publishing the same brightness again still
// counts as new.
void RenderLoop::take_master_brightness() {
    auto& s = state_;
    const auto latest = s.receiver.latest_master_brightness();
    // Published values are clamped already. New writes are logged once per
    // frame with the latest value, however many came since the last frame.
    if (!latest || latest->writes == brightness_writes_seen_) return;
    brightness_writes_seen_ = latest->writes;
    s.master_brightness = latest->value;
    if (log::enabled(log::Level::Info)) {
        // Formatted on the stack: a fader moving every frame costs no allocation here.
        char text[48];
        const auto out =
            fmt::format_to_n(text, sizeof text, "Master brightness: {:.0f}%", s.master_brightness * 100.0f);
        // format_to_n reports the full untruncated length, so it is capped at the buffer size to
        // keep the view inside text.
        log::write(log::Level::Info, kTarget, std::string_view(text, std::min(out.size, sizeof text)));
    }
}

// A shown timeline wins over live slots, and live slots win over a timeline that is merely loaded.
// Idle therefore means no slots and no loaded sequence.
RenderLoop::FramePath RenderLoop::choose_path() const {
    const auto& tl = state_.timeline;
    if (tl.shown()) return FramePath::Timeline;
    if (!state_.slots.empty()) return FramePath::Live;
    if (tl.loaded()) return FramePath::Timeline;
    return FramePath::Idle;
}

void RenderLoop::render_live() {
    auto& s = state_;
    const auto now = s.clock->now();
    s.refresh_audio_snapshot();
    // The frame borrows pointers into state_. They stay valid during the render because commands,
    // which could replace the layout or index, run on this same thread and only in drain.
    LiveSlotFrame frame;
    frame.now = now;
    frame.delta = std::chrono::duration<double>(elapsed_between(s.last_render, now)).count();
    frame.audio = &s.audio_snapshot;
    frame.fixtures = &s.fixtures;
    frame.layout = s.canvas_layout ? &*s.canvas_layout : nullptr;
    frame.led_count = s.led_count;
    frame.script_budget = script_render_budget(s.target_fps);
    s.slots.render(frame, s.pixels, *s.shell);
}

// A shown timeline supplies its override or position. Otherwise the time counts from the earliest
// slot start, so a slot started 1.5 s ago gives 1500, and without slots a loaded timeline's
// position is used.
std::uint64_t RenderLoop::preview_time_ms(FramePath path, platform::TimePoint now) const {
    const auto& tl = state_.timeline;
    if (path == FramePath::Timeline && timeline_shown_) return tl.preview_override.value_or(tl.position_ms);
    if (auto earliest = state_.slots.earliest_start()) return whole_ms(elapsed_between(*earliest, now));
    return tl.loaded() ? tl.position_ms : 0;
}

bool RenderLoop::run_frame() {
    if (!running_) return false;
    auto& s = state_;
    auto& clock = *s.clock;

    const auto frame_start = clock.now();
    const auto gap = pacer_.begin_frame(frame_start);

    const bool go_on = drain();
    // Comes before the shutdown branch, so snapshot requests taken ahead of a Shutdown in the same
    // drain are still answered.
    answer_snapshot_readers(s);
    if (!go_on) {
        shutdown();
        return false;
    }
    take_master_brightness();

    const FramePath path = choose_path();
    // Recorded before tick_sequence runs, so a state change during the tick cannot switch the
    // preview's time source within this frame.
    timeline_shown_ = path == FramePath::Timeline && s.timeline.shown();
    // An idle frame renders and sends nothing and leaves frame_counter unchanged, but it still
    // counts in the statistics and is paced.
    if (path != FramePath::Idle) {
        if (path == FramePath::Timeline) tick_sequence(s);
        else render_live();
        s.last_render = clock.now();

        scale_pixels_by_brightness(s.pixels, s.master_brightness);

        const auto preview_start = clock.now();
        if (s.preview.due(s.led_count)) s.preview.send(*s.shell, s.pixels, preview_time_ms(path, preview_start));
        const auto output_start = clock.now();
        stats_.add_preview_time(elapsed_between(preview_start, output_start));

        const auto monitor_index = s.dmx_monitor.begin_frame();
        // Filled by send_frame only when a monitor index is selected. The view points into it, so
        // emit must run while it is in scope.
        DmxMonitorTake take;
        s.outputs->send_frame(s.pixels, s.frame_counter, monitor_index, monitor_index ? &take : nullptr);
        if (monitor_index) {
            const DmxMonitorUniverseView view{take.number, take.target, take.data};
            s.dmx_monitor.emit(*s.shell, s.outputs->route_count(), take.taken ? &view : nullptr);
        }
        stats_.add_output_time(elapsed_between(output_start, clock.now()));

        ++s.frame_counter;
    }

    if (s.timeline.loaded()) emit_sequence_state(s);

    const auto stats_now = clock.now();
    // A report is returned only when a statistics window closes; other frames just add to it. The
    // payload carries the frame time with two decimals, 3.14159 becoming 3.14.
    if (auto report = stats_.add_frame(elapsed_between(frame_start, stats_now), stats_now)) {
        stats_payload_.clear();
        append_render_stats_payload(stats_payload_, report->fps, round_half_away(report->frame_ms, 2), s.target_fps);
        platform::emit_text_quietly(*s.shell, events::kRenderStats, stats_payload_);
        if (log::enabled(log::Level::Debug)) {
            fmt::memory_buffer routes;
            append_route_counts(routes, *s.outputs);
            log::debug(kTarget,
                       "[PERF] fps={:.1f}/{} frame={:.2f}ms | render={:.2f} preview={:.2f} output={:.2f} | leds={} {}",
                       report->fps, s.target_fps, report->frame_ms, report->render_ms, report->preview_ms,
                       report->output_ms, s.led_count, fmt::string_view(routes.data(), routes.size()));
        }
    }

    pacer_.end_frame(frame_start, gap, s.frame_counter);
    return true;
}

void RenderLoop::run() {
    std::uint64_t failures = 0;
    while (running_) {
        try {
            if (!run_frame()) return;
        } catch (const std::exception& e) {
            // Nothing may end the render thread but Shutdown: log (sparingly),
            // keep the pace, and go on with the next frame.
            if (failures++ % 300 == 0) log::error(kTarget, "Render frame failed: {}", e.what());
            // A thrown frame never reaches pacer_.end_frame, so it waits one interval here;
            // otherwise a lasting failure would spin the thread.
            state_.clock->sleep_until(state_.clock->now() + pacer_.interval());
        } catch (...) {
            if (failures++ % 300 == 0) log::error(kTarget, "Render frame failed: unknown error");
            state_.clock->sleep_until(state_.clock->now() + pacer_.interval());
        }
    }
}

util::Result<RenderLoopHandle> start_render_loop(RenderLoopOptions options) {
    auto [sender, receiver] = make_render_queue(kRenderQueueCapacity);
    // Created here and copied before options is moved, so the returned handle and the loop hold
    // the same gate.
    if (!options.slot_gate) options.slot_gate = std::make_shared<LiveSlotGate>();
    auto slot_gate = options.slot_gate;
    try {
        auto loop = std::make_unique<RenderLoop>(std::move(receiver), std::move(options));
        // The thread's closure owns the loop, so the loop lives exactly as long as the thread
        // function needs it. If the thread cannot be created, the loop is destroyed with the
        // closure and the error is returned below.
        std::thread thread([loop = std::move(loop)]() mutable {
            try {
                loop->run();
            } catch (const std::exception& e) {
                log::error(kTarget, "Render loop stopped: {}", e.what());
            }
        });
        // Named from here so the name is in place when start_render_loop returns.
        pthread_setname_np(thread.native_handle(), "render-loop");
        return RenderLoopHandle{std::move(sender), std::move(thread), std::move(slot_gate)};
    } catch (const std::system_error& e) {
        return util::Err(std::string("Render-Loop Thread konnte nicht gestartet werden: ") + e.what());
    }
}

}  // namespace glowmere::engine
