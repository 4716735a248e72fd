#pragma once

// The real program in a network namespace of the test's own: it binds the
// real Art-Net port there, so parallel runs and other programs on the
// machine neither see its node nor disturb it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support/bridge_process.hpp"
#include "support/netns.hpp"

namespace glowmere::test {

// The child process starts in the namespace of the thread that spawns it.
inline std::unique_ptr<BridgeProcess> start_program_in(const NetNamespace& ns) {
    return ns.within([] { return std::make_unique<BridgeProcess>(); });
}

// Waits until the program's log holds `line` (the log is written as set-up
// and its tasks go on); false after the time limit.
inline bool wait_for_log_line(const BridgeProcess& program, const std::string& line,
                              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (program.read_app_log().find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

inline constexpr const char* kListeningLine = "ArtPoll responder listening on 0.0.0.0:6454 (OEM 0x00FF)";

}  // namespace glowmere::test
