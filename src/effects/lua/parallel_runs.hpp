#pragma once

// Splitting a frame's output into consecutive runs and rendering them on
// short-lived worker threads, one per run, all joined before returning.

#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "util/result.hpp"

namespace glowmere::effects::lua {

inline constexpr std::size_t kParallelThreshold = 1024;  // smallest output rendered in parallel
inline constexpr std::size_t kMaxStates = 8;
inline constexpr const char* kWorkerPanicked = "worker thread panicked";

struct Run {
    std::size_t start = 0;
    std::size_t length = 0;
    friend bool operator==(const Run&, const Run&) = default;
};

// Runs of ceil(n / states) entries, the last one shorter; run k starts at
// k * chunk. At most kMaxStates runs are produced.
std::size_t split_runs(std::size_t n, std::size_t states, std::array<Run, kMaxStates>& runs);

// Calls render(k, run k) for every run, each on a worker thread of its own
// (a run whose thread cannot be started is rendered on the calling thread),
// joins every worker in ascending order and returns the error of the
// lowest-numbered failed run. An exception escaping a run counts as
// "runtime error: worker thread panicked".
template <class RenderRun>
std::optional<std::string> render_runs_on_workers(const std::array<Run, kMaxStates>& runs,
                                                  std::size_t count, RenderRun&& render) {
    std::array<util::Status, kMaxStates> results{util::Ok(), util::Ok(), util::Ok(), util::Ok(),
                                                  util::Ok(), util::Ok(), util::Ok(), util::Ok()};
    auto work = [&](std::size_t k) {
        try {
            results[k] = render(k, runs[k]);
        } catch (...) {
            results[k] = util::Err(std::string("runtime error: ") + kWorkerPanicked);
        }
    };
    std::array<std::thread, kMaxStates> workers;
    std::array<bool, kMaxStates> inline_run{};
    for (std::size_t k = 0; k < count; ++k) {
        try {
            workers[k] = std::thread(work, k);
        } catch (const std::system_error&) {
            inline_run[k] = true;
        }
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (inline_run[k]) work(k);
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (workers[k].joinable()) workers[k].join();
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (!results[k]) return std::move(results[k].error());
    }
    return std::nullopt;
}

}  // namespace glowmere::effects::lua
