#pragma once

// The logging facade: every subsystem logs through these functions with a
// level and a target (the short module name shown in the log line, e.g.
// "render_loop"). The only sink in the program is the file logger; tests
// install a capturing sink.

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace glowmere::log {

enum class Level { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4 };

std::string_view level_name(Level level);  // "ERROR", "WARN", "INFO", "DEBUG"

class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(Level level, std::string_view target, std::string_view message) = 0;
    virtual void flush() {}
};

// Installs the process-wide sink. Returns false (and keeps the old one) when a
// sink is already installed, unless `replace` is set (tests).
bool install_sink(std::shared_ptr<Sink> sink, Level max_level, bool replace = false);
void remove_sink();  // tests only
Level max_level();
bool enabled(Level level);

void write(Level level, std::string_view target, std::string_view message);

// Errors and warnings are rate-limited per kind (target + format text), see
// util/log_repeat_limit.hpp: false when this line is to be left out. Writes
// the summaries that have become due first.
bool admit_repeat(Level level, std::string_view target, std::string_view format);
// Writes every pending summary of left-out lines (at the end of a run).
void flush_repeats();
// Tests: the clock the rate limit reads (nullptr: the steady clock).
void set_repeat_clock(std::chrono::steady_clock::time_point (*now)());

// The format text of a call (the kind of line it writes).
inline std::string_view format_text(fmt::string_view f) { return {f.data(), f.size()}; }

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::Error) && admit_repeat(Level::Error, target, format_text(f)))
        write(Level::Error, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::Warn) && admit_repeat(Level::Warn, target, format_text(f)))
        write(Level::Warn, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::Info)) write(Level::Info, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::Debug)) write(Level::Debug, target, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace glowmere::log
