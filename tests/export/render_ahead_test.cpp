/*
 * Checks that RenderAhead hands out the right frames while a worker may already be rendering later
 * ones. The render callbacks write the frame index into the pixels and log each call, so a test
 * can compare what the caller received with what was rendered. Callback and test can run on
 * different threads, so the log is guarded by a mutex or read after the RenderAhead is destroyed.
 */
#include "export/render_ahead.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>
#include <stdexcept>

namespace glowmere::exports {
namespace {

// A render that stamps the frame index into every pixel and keeps the order
// of the frames it was asked for (as a stateful effect would see them).
struct Stamps {
    std::mutex mutex;
    std::vector<std::uint64_t> rendered;
    // No test asks for an index this high, so by default nothing throws.
    std::uint64_t throw_at = UINT64_MAX;

    // The callback keeps a pointer to this object, so the Stamps must outlive the RenderAhead. The
    // tests declare it first, which destroys it last.
    RenderAhead::RenderFrame render() {
        return [this](std::uint64_t index, RenderedFrame& out) {
            {
                std::lock_guard lock(mutex);
                // Logged before the possible throw, so a failed frame appears in the order too.
                rendered.push_back(index);
            }
            if (index == throw_at) throw std::runtime_error("render failed");
            for (auto& p : out.pixels) p.r = static_cast<float>(index);
        };
    }
    // Returns a copy made under the lock, so a test can call it while the worker is still running.
    std::vector<std::uint64_t> order() {
        std::lock_guard lock(mutex);
        return rendered;
    }
};

TEST(RenderAhead, FramesInOrderAreEachRenderedOnceAndNoneBeyondTheEnd) {
    Stamps stamps;
    {
        RenderAhead ahead(stamps.render(), 50, 3);
        for (std::uint64_t i = 0; i < 50; ++i) {
            const auto& frame = ahead.frame(i).pixels;
            ASSERT_EQ(frame.size(), 3u);
            for (const auto& p : frame) ASSERT_EQ(p.r, static_cast<float>(i)) << i;
        }
    }
    std::vector<std::uint64_t> expected(50);
    for (std::uint64_t i = 0; i < 50; ++i) expected[i] = i;
    EXPECT_EQ(stamps.order(), expected);
}

TEST(RenderAhead, EveryLengthEndsWithItsLastFrame) {
    // The writer waits for sets of frames; the last set is whatever is left,
    // and must not wait for frames past the end.
    for (std::uint64_t count = 1; count <= 14; ++count) {
        Stamps stamps;
        RenderAhead ahead(stamps.render(), count, 2);
        for (std::uint64_t i = 0; i < count; ++i) ASSERT_EQ(ahead.frame(i).pixels[1].r, static_cast<float>(i)) << count;
        // Read while ahead is still alive: once the last frame is out, each index has been
        // rendered once.
        EXPECT_EQ(stamps.order().size(), count);
    }
}

TEST(RenderAhead, AFrameOutOfOrderIsRenderedAndTheOrderGoesOnFromThere) {
    Stamps stamps;
    RenderAhead ahead(stamps.render(), 100, 1);
    EXPECT_EQ(ahead.frame(0).pixels[0].r, 0.0f);
    EXPECT_EQ(ahead.frame(1).pixels[0].r, 1.0f);
    // Frames after 1 may already be prepared when the caller jumps to 40, so the test checks the
    // pixels handed out and not the render order.
    EXPECT_EQ(ahead.frame(40).pixels[0].r, 40.0f);
    EXPECT_EQ(ahead.frame(41).pixels[0].r, 41.0f);
    EXPECT_EQ(ahead.frame(7).pixels[0].r, 7.0f);
    EXPECT_EQ(ahead.frame(7).pixels[0].r, 7.0f);  // asked again: rendered again
    EXPECT_EQ(ahead.frame(8).pixels[0].r, 8.0f);
}

TEST(RenderAhead, AFailedRenderReachesTheCallerAtItsFrame) {
    Stamps stamps;
    stamps.throw_at = 5;
    RenderAhead ahead(stamps.render(), 10, 1);
    // The worker may reach frame 5 while the caller is still on an earlier one; the error must not
    // surface before frame 5 is asked for.
    for (std::uint64_t i = 0; i < 5; ++i) EXPECT_EQ(ahead.frame(i).pixels[0].r, static_cast<float>(i));
    EXPECT_THROW(ahead.frame(5), std::runtime_error);
}

TEST(RenderAhead, StoppingEarlyWaitsForTheWorker) {
    Stamps stamps;
    {
        RenderAhead ahead(stamps.render(), 1000, 64);
        ahead.frame(0);
        ahead.frame(1);
    }  // the destructor joins the worker while it may be rendering ahead
    const auto order = stamps.order();
    // How far the worker got depends on timing, so only the two requested frames are certain.
    // Whatever else was rendered must continue the order without a gap.
    ASSERT_GE(order.size(), 2u);
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
}

TEST(RenderAhead, SetsOfFramesComeOutInOrderAndEndWithTheLastFrame) {
    for (const std::size_t set_size : {2u, 3u, 8u}) {
        // The counts 1, 4, 7 up to 40 cover sequences shorter than one set, exact multiples such
        // as 40 with sets of 8, and a partial set at the end.
        for (std::uint64_t count = 1; count <= 40; count += 3) {
            std::mutex mutex;
            std::vector<std::pair<std::uint64_t, std::size_t>> sets;  // (first, size) per render
            RenderAhead::RenderFrames render = [&](std::uint64_t first, std::span<RenderedFrame* const> outs) {
                {
                    std::lock_guard lock(mutex);
                    sets.emplace_back(first, outs.size());
                }
                for (std::size_t k = 0; k < outs.size(); ++k)
                    for (auto& p : outs[k]->pixels) p.r = static_cast<float>(first + k);
            };
            {
                // This scope ends before sets is read below without the lock.
                RenderAhead ahead(render, set_size, count, 2);
                for (std::uint64_t i = 0; i < count; ++i)
                    ASSERT_EQ(ahead.frame(i).pixels[1].r, static_cast<float>(i)) << set_size << " " << count;
            }
            // Every frame rendered once, in consecutive sets no larger than asked.
            std::uint64_t next = 0;
            // Ten frames with a set size of 8 could arrive as (0, 8) and (8, 2): each set starts
            // where the one before ended, and the last ends at count.
            for (const auto& [first, size] : sets) {
                EXPECT_EQ(first, next);
                EXPECT_LE(size, set_size);
                next = first + size;
            }
            EXPECT_EQ(next, count) << set_size << " " << count;
        }
    }
}

TEST(RenderAhead, ASingleFrameNeedsNoWorker) {
    Stamps stamps;
    RenderAhead ahead(stamps.render(), 1, 2);
    EXPECT_EQ(ahead.frame(0).pixels[1].r, 0.0f);
    EXPECT_EQ(stamps.order(), std::vector<std::uint64_t>{0});
}

}  // namespace
}  // namespace glowmere::exports
