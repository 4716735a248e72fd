// Status reads from many readers at once, with the render loop at 60 fps
// holding a 200-segment sequence, side by side in one run:
//  - per_read: every read puts a GetPlaybackSnapshot of its own on the render
//    queue and waits for it (how reads reached the loop before they were
//    shared): each takes a queue place, and the render thread copies the
//    whole sequence for each;
//  - shared: operations::playback_status, whose readers share one status
//    query in flight (no copy of the sequence).
// Counters per reader count (1 and 64 readers looping on a pool of 4
// threads, 3 s each): reads answered per second, reads refused for a full
// queue, frames per second (one "sequence-state" each) and the render
// thread's mean time per frame from its "render-stats" reports ("render_ms",
// the work of a frame without the wait for the next), with the ratios
// shared / per_read. Per-read queries can keep the render thread draining
// its queue (every answer brings the next query), so its frames stall; when
// no frame ends within 10 s after the window, the frame time counted is the
// whole wait (a lower bound).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "effects/builtin/register_builtin_effects.hpp"
#include "engine/render_loop.hpp"
#include "engine/render_reply_async.hpp"
#include "engine/timeline/sequence.hpp"
#include "operations/builtin_effect_definition.hpp"
#include "operations/playback_operations.hpp"
#include "operations/sequence_operations.hpp"
#include "platform/task_pool.hpp"

using namespace glowmere;
namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

// Keeps the mean frame time of the "render-stats" reports since the last reset.
class FrameTimeShell final : public platform::Shell {
public:
    void emit_event(std::string_view name, std::string payload) override {
        if (name == "sequence-state") {  // once a frame while a sequence is loaded
            frames_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if (name != "render-stats") return;
        const auto at = payload.find("\"render_ms\":");
        if (at == std::string::npos) return;
        const double ms = std::strtod(payload.c_str() + at + 12, nullptr);
        std::lock_guard lock(mutex_);
        sum_ += ms;
        ++reports_;
    }
    bool send_channel(platform::ChannelId, std::span<const std::uint8_t>) override { return true; }
    void reset() {
        std::lock_guard lock(mutex_);
        sum_ = 0;
        reports_ = 0;
        frames_ = 0;
    }
    int reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    std::uint64_t frames() const { return frames_.load(); }
    double mean_frame_ms() {
        std::lock_guard lock(mutex_);
        return reports_ ? sum_ / static_cast<double>(reports_) : 0.0;
    }

private:
    std::mutex mutex_;
    double sum_ = 0;
    int reports_ = 0;
    std::atomic<std::uint64_t> frames_{0};
};

engine::Sequence show(std::size_t segments) {
    engine::Sequence s;
    s.id = "bench";
    s.label = "Bench";
    s.duration_ms = 600000;
    for (std::size_t i = 0; i < segments; ++i) {
        engine::SequenceSegment seg;
        seg.id = "seg-" + std::to_string(i);
        seg.label = "Segment " + std::to_string(i);
        seg.effect_definition = operations::builtin_effect_definition("regenbogen");
        seg.start_ms = i * 1000;
        seg.end_ms = seg.start_ms + 30000;
        seg.track = static_cast<std::uint32_t>(i % 8);
        seg.parameter.emplace("speed", 1.0);
        s.segments.push_back(std::move(seg));
    }
    return s;
}

struct Show {
    Show() {
        auto loop = engine::start_render_loop(engine::RenderLoopOptions{shell, nullptr, nullptr, nullptr});
        if (!loop) std::abort();
        render_thread = std::move(loop->thread);
        effects::EffectRegistry registry;
        effects::register_builtin_effects(registry);
        operations::ServicesInit init;
        init.render = operations::RenderLink(loop->sender);
        init.effect_registry = std::move(registry);
        services = operations::make_services(std::move(init));
        // Paused at 15 s: the frames show the timeline, the status lists active segments.
        if (!operations::set_sequence(*services, show(200)) || !operations::set_sequence_position(*services, 15000) ||
            !operations::pause_sequence(*services))
            std::abort();
    }
    ~Show() {
        (void)services->render.send_now(engine::RenderCommand{engine::Shutdown{}});
        render_thread.join();
    }
    static Show& get() {
        static Show show;
        return show;
    }

    std::shared_ptr<FrameTimeShell> shell = std::make_shared<FrameTimeShell>();
    std::thread render_thread;
    std::shared_ptr<operations::Services> services;
    platform::TaskPool pool{4};
};

// One read as every reader made it before: a query of its own, a copy of the sequence.
asio::awaitable<bool> per_read_snapshot(operations::ServicesHandle services) {
    auto reply = engine::make_render_reply<engine::PlaybackSnapshot>();
    if (!services->render.send_now(engine::RenderCommand{engine::GetPlaybackSnapshot{std::move(reply.sender)}}))
        co_return false;
    auto waiting = engine::await_render_reply_until(std::move(reply.pending), std::chrono::steady_clock::now() + 5s);
    auto outcome = co_await std::move(waiting);
    co_return outcome.outcome == engine::ReplyOutcome::Answered;
}

asio::awaitable<bool> shared_status(operations::ServicesHandle services) {
    auto reading = operations::playback_status(std::move(services));
    auto status = co_await std::move(reading);
    co_return status.ok();
}

struct Window {
    double reads_per_s = 0;
    double refused_per_s = 0;
    double fps = 0;
    double frame_ms = 0;
};

struct Tally {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> answered{0}, refused{0};
    std::atomic<int> running{0};
};

asio::awaitable<void> reader(operations::ServicesHandle services, bool shared, Tally* tally) {
    while (!tally->stop.load(std::memory_order_relaxed)) {
        auto reading = shared ? shared_status(services) : per_read_snapshot(services);
        const bool ok = co_await std::move(reading);
        (ok ? tally->answered : tally->refused).fetch_add(1, std::memory_order_relaxed);
        if (!ok) {
            // A full queue: ask again a little later, as a client would.
            asio::steady_timer pause(co_await asio::this_coro::executor, 1ms);
            co_await pause.async_wait(asio::use_awaitable);
        }
    }
    tally->running.fetch_sub(1);
}

Window run_readers(Show& show, int readers, bool shared) {
    Tally tally;
    tally.running = readers;
    for (int r = 0; r < readers; ++r)
        asio::co_spawn(show.pool.executor(), reader(show.services, shared, &tally), asio::detached);
    auto& stop = tally.stop;
    auto& answered = tally.answered;
    auto& refused = tally.refused;
    auto& running = tally.running;
    std::this_thread::sleep_for(1s);  // settle, then measure
    show.shell->reset();
    const auto a0 = answered.load(), r0 = refused.load();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Window w;
    w.reads_per_s = static_cast<double>(answered.load() - a0) / seconds;
    w.refused_per_s = static_cast<double>(refused.load() - r0) / seconds;
    w.fps = static_cast<double>(show.shell->frames()) / seconds;
    // A frame longer than the window reports only after it: wait for that,
    // and when none ends at all, count the whole wait (a lower bound).
    for (int i = 0; i < 200 && show.shell->reports() == 0; ++i) std::this_thread::sleep_for(50ms);
    w.frame_ms = show.shell->reports() > 0
                     ? show.shell->mean_frame_ms()
                     : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    stop = true;
    while (running.load() > 0) std::this_thread::sleep_for(1ms);
    return w;
}

void BM_StatusReads(benchmark::State& state) {
    auto& show = Show::get();
    const int readers = static_cast<int>(state.range(0));
    Window before, after;
    for (auto _ : state) {
        before = run_readers(show, readers, false);
        after = run_readers(show, readers, true);
    }
    state.counters["per_read_reads_s"] = before.reads_per_s;
    state.counters["shared_reads_s"] = after.reads_per_s;
    state.counters["per_read_refused_s"] = before.refused_per_s;
    state.counters["shared_refused_s"] = after.refused_per_s;
    state.counters["per_read_fps"] = before.fps;
    state.counters["shared_fps"] = after.fps;
    state.counters["per_read_frame_ms"] = before.frame_ms;
    state.counters["shared_frame_ms"] = after.frame_ms;
    state.counters["reads_ratio"] = before.reads_per_s > 0 ? after.reads_per_s / before.reads_per_s : 0;
    state.counters["frame_ms_ratio"] = before.frame_ms > 0 ? after.frame_ms / before.frame_ms : 0;
}

}  // namespace

BENCHMARK(BM_StatusReads)->Arg(1)->Arg(64)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
