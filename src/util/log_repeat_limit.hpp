#pragma once

// Rate limit for repeated log lines of one kind, so that a flood (refused
// requests, broken datagrams) cannot push the earlier lines out of a capped
// log file. A kind is a target plus the format text of the call. Per kind,
// the first kRepeatBurst lines of a kRepeatWindow pass; later ones in the
// window are only counted. When a window with suppressed lines has ended,
// one line says how many were left out:
//   "suppressed <n> repeated lines: <format text>"
// at the kind's level and target; it comes before the next line of any
// rate-limited kind (or at flush_repeats()).

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glowmere::log {

enum class Level;

inline constexpr std::uint32_t kRepeatBurst = 10;
inline constexpr std::chrono::seconds kRepeatWindow{60};

// "suppressed <n> repeated lines: <format>"
std::string suppressed_lines_text(std::uint64_t count, std::string_view format);

class RepeatLimiter {
public:
    using Clock = std::chrono::steady_clock;

    struct Summary {
        Level level;
        std::string target;
        std::string text;  // suppressed_lines_text(...)
    };

    // True when a line of this kind may be written at `now`. Summaries that
    // have become due (ended windows with suppressed lines) are added to `due`.
    bool admit(Level level, std::string_view target, std::string_view format, Clock::time_point now,
               std::vector<Summary>& due);
    // Every summary not written yet, also of windows still running.
    void drain(std::vector<Summary>& due);
    // Forgets every kind (a new sink starts afresh).
    void reset();

private:
    struct Run {
        Level level;
        Clock::time_point start;
        std::uint32_t written = 0;
        std::uint64_t suppressed = 0;
    };
    using Key = std::pair<std::string, std::string>;  // target, format
    struct KeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            const std::string_view a_target = a.first, b_target = b.first;
            if (a_target != b_target) return a_target < b_target;
            return std::string_view(a.second) < std::string_view(b.second);
        }
    };

    void sweep(Clock::time_point now, std::vector<Summary>& due);
    static void summarize(const Key& key, Run& run, std::vector<Summary>& due);

    std::mutex mutex_;
    std::map<Key, Run, KeyLess> runs_;
    Clock::time_point next_sweep_{};
};

}  // namespace glowmere::log
