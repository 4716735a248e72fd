#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/bridge_process.hpp"

namespace glowmere::test {

// Waits (at most 10 s) until app.log holds `text`.
inline bool wait_for_log(const BridgeProcess& process, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (process.read_app_log().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The start-up task has written its last line and the Art-Net node has
// said whether it listens (port 6454 may be taken by a parallel test), so no
// start-up line arrives after this.
inline bool wait_for_startup(const BridgeProcess& process) {
    if (!wait_for_log(process, "OSC control server disabled via settings, not starting")) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string log = process.read_app_log();
        if (log.find("ArtPoll responder listening") != std::string::npos ||
            log.find("Failed to start ArtPoll responder") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> event_names(const std::vector<nlohmann::json>& events) {
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e.value("event", std::string("<frame>")));
    return names;
}

}  // namespace glowmere::test
