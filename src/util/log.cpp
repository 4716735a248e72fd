#include "util/log.hpp"

#include <atomic>
#include <shared_mutex>

namespace glowmere::log {
namespace {

std::shared_mutex g_sink_mutex;
std::shared_ptr<Sink> g_sink;
std::atomic<int> g_max_level{static_cast<int>(Level::Off)};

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
    g_sink = std::move(sink);
    g_max_level.store(static_cast<int>(max));
    return true;
}

void remove_sink() {
    std::unique_lock lock(g_sink_mutex);
    g_sink.reset();
    g_max_level.store(static_cast<int>(Level::Off));
}

Level max_level() { return static_cast<Level>(g_max_level.load(std::memory_order_relaxed)); }

bool enabled(Level level) {
    return static_cast<int>(level) <= g_max_level.load(std::memory_order_relaxed) && level != Level::Off;
}

void write(Level level, std::string_view target, std::string_view message) {
    std::shared_ptr<Sink> sink;
    {
        std::shared_lock lock(g_sink_mutex);
        sink = g_sink;
    }
    if (sink && enabled(level)) sink->write(level, target, message);
}

}  // namespace glowmere::log
