// Status readers waiting for one render-loop reply, side by side in one run:
//  - poll: each reader checks the future every 1 ms on a timer until the
//    render thread answers (the wait as it was, kept here as the baseline);
//  - notice: each reader waits on the reply's notice, which the answer fires
//    (engine::await_render_reply_until).
// A real render loop runs at 60 fps; per round one GetPlaybackStatus goes in
// at a random point of a frame (the same sequence of points for both) and 1
// or 256 readers share its answer, as the shared status reads do. The readers
// run on an io_context this thread drives with run_one, so every handler it
// runs (a timer tick, a wake-up, a coroutine start) is counted.
// Counters per read: process CPU time, the I/O thread's own CPU time and the
// render thread's (in the process figure; its pacing spins up to 2 ms a frame,
// whichever wait the readers use) in µs, the I/O thread's handler runs, and
// the ratios notice / poll.

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <random>
#include <thread>
#include <type_traits>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "engine/render_loop.hpp"
#include "engine/render_reply_async.hpp"

using namespace glowmere;
namespace asio = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Status = engine::PlaybackStatusSnapshot;

namespace {

// The baseline: the reply's future looked at every 1 ms until it is ready.
template <class Future, class T = std::decay_t<decltype(std::declval<Future&>().get())>>
asio::awaitable<engine::TimedReply<T>> polling_await_until(Future reply, Clock::time_point deadline) {
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor);
    while (reply.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        const auto now = Clock::now();
        if (now >= deadline) co_return engine::TimedReply<T>{engine::ReplyOutcome::TimedOut, std::nullopt};
        timer.expires_after(std::min<Clock::duration>(std::chrono::milliseconds(1), deadline - now));
        co_await timer.async_wait(asio::use_awaitable);
    }
    try {
        co_return engine::TimedReply<T>{engine::ReplyOutcome::Answered, std::optional<T>(reply.get())};
    } catch (const std::future_error&) {
        co_return engine::TimedReply<T>{engine::ReplyOutcome::Dropped, std::nullopt};
    }
}

struct Tally {
    int answered = 0;
    int failed = 0;
};

asio::awaitable<void> polling_reader(std::shared_future<Status> answer, Tally* tally) {
    auto waiting = polling_await_until(std::move(answer), Clock::now() + 5s);
    const auto reply = co_await std::move(waiting);
    ++(reply.outcome == engine::ReplyOutcome::Answered ? tally->answered : tally->failed);
}

asio::awaitable<void> notice_reader(engine::PendingReply<std::shared_future<Status>> answer, Tally* tally) {
    auto waiting = engine::await_render_reply_until(std::move(answer), Clock::now() + 5s);
    const auto reply = co_await std::move(waiting);
    ++(reply.outcome == engine::ReplyOutcome::Answered ? tally->answered : tally->failed);
}

struct Loop {
    Loop() {
        auto started = engine::start_render_loop(engine::RenderLoopOptions{nullptr, nullptr, nullptr, nullptr});
        if (!started) std::abort();
        handle = std::move(started).value();
        if (pthread_getcpuclockid(handle.thread.native_handle(), &render_clock) != 0) std::abort();
    }
    ~Loop() {
        (void)engine::try_send_render_command(handle.sender, engine::Shutdown{});
        handle.thread.join();
    }
    static Loop& get() {
        static Loop loop;
        return loop;
    }
    engine::RenderLoopHandle handle;
    clockid_t render_clock{};
};

double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Totals {
    double reads = 0, process_cpu = 0, io_cpu = 0, render_cpu = 0, handlers = 0;
    bool failed = false;
};

enum class Wait { Poll, Notice };

// One query, `readers` readers of its answer; the round runs until all have it.
void read_round(Wait wait, int readers, Loop& loop, asio::io_context& io, Totals& totals) {
    auto& sender = loop.handle.sender;
    const double process0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), io0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID),
                 render0 = cpu_seconds(loop.render_clock);
    Tally tally;
    if (wait == Wait::Poll) {
        std::promise<Status> promise;  // the render side as it was: no notice
        auto answer = promise.get_future().share();
        if (!engine::try_send_render_command(sender, engine::GetPlaybackStatus{std::move(promise)}).sent())
            totals.failed = true;
        for (int r = 0; r < readers; ++r) asio::co_spawn(io, polling_reader(answer, &tally), asio::detached);
    } else {
        auto reply = engine::make_render_reply<Status>();
        auto answer = engine::share_reply(std::move(reply.pending));
        if (!engine::try_send_render_command(sender, engine::GetPlaybackStatus{std::move(reply.sender)}).sent())
            totals.failed = true;
        for (int r = 0; r < readers; ++r) asio::co_spawn(io, notice_reader(answer, &tally), asio::detached);
    }
    std::size_t handlers = 0;
    while (io.run_one()) ++handlers;
    io.restart();
    totals.process_cpu += cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    totals.io_cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - io0;
    totals.render_cpu += cpu_seconds(loop.render_clock) - render0;
    totals.handlers += static_cast<double>(handlers);
    totals.reads += tally.answered;
    if (tally.failed > 0) totals.failed = true;
}

void BM_ReplyWait(benchmark::State& state) {
    auto& loop = Loop::get();
    const int readers = static_cast<int>(state.range(0));
    asio::io_context io;
    std::mt19937 phases(7);
    std::uniform_int_distribution<int> phase_us(0, 16666);
    Totals poll, notice;
    for (auto _ : state) {
        // Each round starts at a random point of a frame, outside the counts.
        const int phase = phase_us(phases);
        std::this_thread::sleep_for(std::chrono::microseconds(phase));
        read_round(Wait::Poll, readers, loop, io, poll);
        std::this_thread::sleep_for(std::chrono::microseconds(phase));
        read_round(Wait::Notice, readers, loop, io, notice);
    }
    if (poll.failed || notice.failed || poll.reads == 0 || notice.reads == 0) {
        state.SkipWithError("a read failed");
        return;
    }
    auto per_read = [](double total, double reads) { return total / reads; };
    const double poll_cpu = per_read(poll.process_cpu, poll.reads) * 1e6;
    const double notice_cpu = per_read(notice.process_cpu, notice.reads) * 1e6;
    const double poll_io_cpu = per_read(poll.io_cpu, poll.reads) * 1e6;
    const double notice_io_cpu = per_read(notice.io_cpu, notice.reads) * 1e6;
    const double poll_wakeups = per_read(poll.handlers, poll.reads);
    const double notice_wakeups = per_read(notice.handlers, notice.reads);
    state.counters["poll_cpu_us"] = poll_cpu;
    state.counters["notice_cpu_us"] = notice_cpu;
    state.counters["poll_io_cpu_us"] = poll_io_cpu;
    state.counters["notice_io_cpu_us"] = notice_io_cpu;
    state.counters["poll_render_cpu_us"] = per_read(poll.render_cpu, poll.reads) * 1e6;
    state.counters["notice_render_cpu_us"] = per_read(notice.render_cpu, notice.reads) * 1e6;
    state.counters["poll_wakeups"] = poll_wakeups;
    state.counters["notice_wakeups"] = notice_wakeups;
    state.counters["cpu_ratio"] = notice_cpu / poll_cpu;
    state.counters["io_cpu_ratio"] = notice_io_cpu / poll_io_cpu;
    state.counters["wakeups_ratio"] = notice_wakeups / poll_wakeups;
}

}  // namespace

BENCHMARK(BM_ReplyWait)->Arg(1)->Arg(256)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
