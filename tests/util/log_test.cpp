#include <gtest/gtest.h>

#include "util/log.hpp"

namespace log = glowmere::log;

TEST(LogFacade, CaptureSeesInfoButNotDebug) {
    log::ScopedCapture capture;
    log::info("render_loop", "Audio source {}", "set");
    log::debug("render_loop", "hidden");
    auto records = capture.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].target, "render_loop");
    EXPECT_EQ(records[0].message, "Audio source set");
    EXPECT_EQ(records[0].level, log::Level::Info);
}

TEST(LogFacade, NothingWrittenWithoutSink) {
    log::remove_sink();
    log::error("x", "dropped");  // must not crash
    EXPECT_FALSE(log::enabled(log::Level::Error));
}
