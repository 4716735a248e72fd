/*
 * Checks how a frame's LEDs are divided into runs and how those runs are rendered on worker
 * threads. The split is compared with literal start and length pairs. The rendering tests pass a
 * callback that records or fails by run index, then look at the single optional error that comes
 * back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <stdexcept>

#include "effects/lua/parallel_runs.hpp"

namespace fl = glowmere::effects::lua;
using glowmere::util::Err;
using glowmere::util::Ok;
using glowmere::util::Status;

namespace {

// Copies out just the first `count` entries, since the rest of the array is not filled in.
std::vector<fl::Run> split(std::size_t n, std::size_t states) {
    std::array<fl::Run, fl::kMaxStates> runs;
    const std::size_t count = fl::split_runs(n, states, runs);
    return {runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace

TEST(LuaParallelRuns, SplitsIntoCeilingSizedConsecutiveRuns) {
    EXPECT_EQ(split(1024, 8),
              (std::vector<fl::Run>{
                  {0, 128}, {128, 128}, {256, 128}, {384, 128}, {512, 128}, {640, 128}, {768, 128}, {896, 128}}));
    // 1025 / 8 rounds up to 129; seven such runs cover 903, leaving 122 for the last.
    EXPECT_EQ(split(1025, 8),
              (std::vector<fl::Run>{
                  {0, 129}, {129, 129}, {258, 129}, {387, 129}, {516, 129}, {645, 129}, {774, 129}, {903, 122}}));
    EXPECT_EQ(split(1024, 3), (std::vector<fl::Run>{{0, 342}, {342, 342}, {684, 340}}));
    EXPECT_EQ(split(65536, 2), (std::vector<fl::Run>{{0, 32768}, {32768, 32768}}));
}

TEST(LuaParallelRuns, EveryRunIsRenderedOnceBeforeReturning) {
    const auto runs_vec = split(1024, 8);
    std::array<fl::Run, fl::kMaxStates> runs;
    std::copy(runs_vec.begin(), runs_vec.end(), runs.begin());
    std::array<std::atomic<int>, fl::kMaxStates> calls{};
    std::array<fl::Run, fl::kMaxStates> seen{};
    auto error = fl::render_runs_on_workers(runs, 8, [&](std::size_t k, fl::Run run) -> Status {
        // The delay gives a return before the workers finish a chance to show up as missing calls.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen[k] = run;
        ++calls[k];
        return Ok();
    });
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(seen, runs);
    // Checks the whole array, so it holds only while kMaxStates is 8.
    for (const auto& c : calls) EXPECT_EQ(c.load(), 1);
}

TEST(LuaParallelRuns, LowestFailedRunWinsAndAPanicIsARuntimeError) {
    std::array<fl::Run, fl::kMaxStates> runs{};
    auto fail_at = [&](std::size_t panic_run, std::size_t error_run) {
        return fl::render_runs_on_workers(runs, 8, [&](std::size_t k, fl::Run) -> Status {
            if (k == panic_run) throw std::runtime_error("boom");
            if (k == error_run || k == 7) return Err("run " + std::to_string(k));
            return Ok();
        });
    };
    EXPECT_EQ(fail_at(3, 5), "runtime error: worker thread panicked");
    // Runs 2, 6 and 7 all fail here, and the lowest index decides, even over a throw.
    EXPECT_EQ(fail_at(6, 2), "run 2");
    EXPECT_EQ(fail_at(99, 99), "run 7");
}
