/*
 * Checks which log calls reach a sink: a capture receives formatted info records but no debug
 * ones, and without a sink nothing is enabled.
 */
#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace gl = glowmere::log;

TEST(LogFacade, CaptureSeesInfoButNotDebug) {
    gl::ScopedCapture capture;
    gl::info("render_loop", "Audio source {}", "set");
    gl::debug("render_loop", "hidden");
    auto records = capture.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].target, "render_loop");
    EXPECT_EQ(records[0].message, "Audio source set");
    EXPECT_EQ(records[0].level, gl::Level::Info);
}

TEST(LogFacade, NothingWrittenWithoutSink) {
    gl::remove_sink();
    gl::error("x", "dropped");  // must not crash
    // Even the Error level reports as disabled once the sink is gone.
    EXPECT_FALSE(gl::enabled(gl::Level::Error));
}
