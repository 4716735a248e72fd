#pragma once

// Log records kept in memory, so a test (or a benchmark that wants the log
// quiet) can read what was logged.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "util/log.hpp"

namespace glowmere::log {

// A sink that keeps records in memory, for tests.
class CaptureSink final : public Sink {
public:
    struct Record {
        Level level;
        std::string target;
        std::string message;
    };
    void write(Level level, std::string_view target, std::string_view message) override {
        std::lock_guard lock(mutex_);
        records_.push_back({level, std::string(target), std::string(message)});
    }
    std::vector<Record> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    bool contains(std::string_view message) const {
        std::lock_guard lock(mutex_);
        for (const auto& r : records_)
            if (r.message == message) return true;
        return false;
    }
    std::size_t count(std::string_view message) const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& r : records_) n += r.message == message;
        return n;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        records_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

// Installs a CaptureSink for the lifetime of the guard (tests).
class ScopedCapture {
public:
    ScopedCapture() : sink_(std::make_shared<CaptureSink>()) { install_sink(sink_, Level::Info, true); }
    ~ScopedCapture() { remove_sink(); }
    CaptureSink& sink() { return *sink_; }

private:
    std::shared_ptr<CaptureSink> sink_;
};

}  // namespace glowmere::log
