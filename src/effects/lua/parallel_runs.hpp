#pragma once

// Splitting a frame's output into consecutive runs and rendering them on
// worker threads, all finished before returning.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/worker_pool.hpp"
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

// Calls render(k, run k) once for every run on the shared worker threads
// (the calling thread takes runs too), returns when every run has finished
// and gives the error of the lowest-numbered failed run. An exception
// escaping a run counts as "runtime error: worker thread panicked".
template <class RenderRun>
std::optional<std::string> render_runs_on_workers(const std::array<Run, kMaxStates>& runs, std::size_t count,
                                                  RenderRun&& render) {
    struct Frame {
        const std::array<Run, kMaxStates>* runs;
        RenderRun* render;
        std::array<util::Status, kMaxStates> results{util::Ok(), util::Ok(), util::Ok(), util::Ok(),
                                                     util::Ok(), util::Ok(), util::Ok(), util::Ok()};
    };
    Frame frame{&runs, &render};
    platform::WorkerPool::shared().run(
        count,
        [](void* context, std::size_t k) {
            auto& f = *static_cast<Frame*>(context);
            try {
                f.results[k] = (*f.render)(k, (*f.runs)[k]);
            } catch (...) {
                f.results[k] = util::Err(std::string("runtime error: ") + kWorkerPanicked);
            }
        },
        &frame);
    for (std::size_t k = 0; k < count; ++k) {
        if (!frame.results[k]) return std::move(frame.results[k].error());
    }
    return std::nullopt;
}

}  // namespace glowmere::effects::lua
