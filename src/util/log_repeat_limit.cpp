/*
 * Counts lines per kind in a map of runs and hands finished summaries back through `due`, leaving
 * the writing to the caller after the mutex is released. The public methods take the mutex;
 * sweep() and summarize() rely on it being held already.
 */
#include "util/log_repeat_limit.hpp"

#include <fmt/format.h>

namespace glowmere::log {

std::string suppressed_lines_text(std::uint64_t count, std::string_view format) {
    return fmt::format("suppressed {} repeated lines: {}", count, format);
}

void RepeatLimiter::summarize(const Key& key, Run& run, std::vector<Summary>& due) {
    if (run.suppressed == 0) return;
    due.push_back({run.level, key.first, suppressed_lines_text(run.suppressed, key.second)});
    // drain() keeps the run in the map, so without this the same lines would be reported again.
    run.suppressed = 0;
}

void RepeatLimiter::sweep(Clock::time_point now, std::vector<Summary>& due) {
    // Ended windows: their summary is due and the kind is forgotten, so the
    // table holds only kinds seen within the last window.
    for (auto it = runs_.begin(); it != runs_.end();) {
        if (now - it->second.start >= kRepeatWindow) {
            summarize(it->first, it->second, due);
            it = runs_.erase(it);
        } else {
            ++it;
        }
    }
    // Limits the full pass over the map to one per second.
    next_sweep_ = now + std::chrono::seconds(1);
}

bool RepeatLimiter::admit(Level level, std::string_view target, std::string_view format, Clock::time_point now,
                          std::vector<Summary>& due) {
    std::lock_guard lock(mutex_);
    if (now >= next_sweep_) sweep(now, due);
    auto it = runs_.find(std::pair<std::string_view, std::string_view>(target, format));
    if (it == runs_.end()) {
        runs_.emplace(Key(target, format), Run{level, now, 1, 0});
        return true;
    }
    Run& run = it->second;
    // Reached when a window ends between two sweeps: started at 0.5 s, kept by a sweep at 60.2 s,
    // it is over at 60.6 s.
    if (now - run.start >= kRepeatWindow) {
        summarize(it->first, run, due);
        run.start = now;
        run.written = 0;
    }
    if (run.written < kRepeatBurst) {
        ++run.written;
        return true;
    }
    ++run.suppressed;
    return false;
}

void RepeatLimiter::drain(std::vector<Summary>& due) {
    std::lock_guard lock(mutex_);
    // Start and written count stay, so a kind past its burst remains held back until its window
    // ends.
    for (auto& [key, run] : runs_) summarize(key, run, due);
}

void RepeatLimiter::reset() {
    std::lock_guard lock(mutex_);
    runs_.clear();
}

}  // namespace glowmere::log
