/*
 * Keeps the process-wide sink and maximum level that the logging functions share. The sink pointer
 * changes under the exclusive lock and is copied under the shared one, while the level is an
 * atomic that enabled() reads without locking. Summaries of left-out lines go straight to write(),
 * so they are not rate-limited themselves.
 */
#include "util/log.hpp"

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "util/log_repeat_limit.hpp"

namespace glowmere::log {
namespace {

std::shared_mutex g_sink_mutex;
std::shared_ptr<Sink> g_sink;
std::atomic<int> g_max_level{static_cast<int>(Level::Off)};
std::atomic<std::chrono::steady_clock::time_point (*)()> g_repeat_clock{nullptr};

RepeatLimiter& repeat_limiter() {
    static RepeatLimiter* limiter = new RepeatLimiter;  // used until the very end
    return *limiter;
}

void write_summaries(const std::vector<RepeatLimiter::Summary>& due) {
    for (const auto& s : due) write(s.level, s.target, s.text);
}

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
        case Level::Off: break;
    }
    return "OFF";
}

bool install_sink(std::shared_ptr<Sink> sink, Level max, bool replace) {
    std::unique_lock lock(g_sink_mutex);
    if (g_sink && !replace) return false;
    repeat_limiter().reset();  // counts belong to the sink they kept lines from
    g_sink = std::move(sink);
    g_max_level.store(static_cast<int>(max));
    return true;
}

void remove_sink() {
    // Must come before the lock: the summaries pass through write(), which locks the same mutex,
    // and they need the sink still installed.
    flush_repeats();
    std::unique_lock lock(g_sink_mutex);
    g_sink.reset();
    g_max_level.store(static_cast<int>(Level::Off));
}

Level max_level() { return static_cast<Level>(g_max_level.load(std::memory_order_relaxed)); }

bool enabled(Level level) {
    // Lower numbers are more severe: with a maximum of Warn (2), Error (1) passes and Info (3)
    // does not. Off is 0 and would pass every maximum, hence the second test.
    return static_cast<int>(level) <= g_max_level.load(std::memory_order_relaxed) && level != Level::Off;
}

void write(Level level, std::string_view target, std::string_view message) {
    // The copy keeps the sink alive if another thread replaces it meanwhile, and lets it write
    // without the mutex held.
    std::shared_ptr<Sink> sink;
    {
        std::shared_lock lock(g_sink_mutex);
        sink = g_sink;
    }
    if (sink && enabled(level)) sink->write(level, target, message);
}

bool admit_repeat(Level level, std::string_view target, std::string_view format) {
    auto* clock = g_repeat_clock.load(std::memory_order_relaxed);
    const auto now = clock ? clock() : std::chrono::steady_clock::now();
    std::vector<RepeatLimiter::Summary> due;
    const bool admitted = repeat_limiter().admit(level, target, format, now, due);
    write_summaries(due);
    return admitted;
}

void flush_repeats() {
    std::vector<RepeatLimiter::Summary> due;
    repeat_limiter().drain(due);
    write_summaries(due);
}

void set_repeat_clock(std::chrono::steady_clock::time_point (*now)()) { g_repeat_clock.store(now); }

}  // namespace glowmere::log
