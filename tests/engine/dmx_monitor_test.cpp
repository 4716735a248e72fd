/*
 * Checks when the DMX monitor is due and what it then sends. A selected monitor counts frames and
 * returns its index on every fourth one; emitting writes an event with that index, the total, and
 * the universe data or null.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/dmx_monitor.hpp"
#include "engine/event_payloads.hpp"
#include "support/recording_shell.hpp"

using namespace glowmere;
using namespace glowmere::engine;

TEST(DmxMonitor, DueOnEveryFourthFrameAfterSelection) {
    DmxMonitor monitor;
    EXPECT_FALSE(monitor.begin_frame().has_value());  // off
    monitor.select(2);
    std::vector<int> due_frames;
    for (int frame = 1; frame <= 12; ++frame)
        if (monitor.begin_frame()) due_frames.push_back(frame);
    EXPECT_EQ(due_frames, (std::vector<int>{4, 8, 12}));

    // One frame is counted before the second select. Without a restart, the third call below would
    // be the fourth frame and therefore due.
    monitor.begin_frame();
    monitor.select(2);  // selecting again restarts the count
    EXPECT_FALSE(monitor.begin_frame());
    EXPECT_FALSE(monitor.begin_frame());
    EXPECT_FALSE(monitor.begin_frame());
    EXPECT_EQ(monitor.begin_frame(), std::optional<std::size_t>(2));
}

TEST(DmxMonitor, PayloadWithUniverseAndWithNull) {
    glowmere::testing::RecordingShell shell;
    DmxMonitor monitor;
    monitor.select(0);
    // Marking the first and the last byte reveals a shifted or shortened copy.
    std::array<std::uint8_t, 512> data{};
    data[0] = 255;
    data[511] = 7;
    // The number 258 comes from the view, while the index in the event comes from select.
    const DmxMonitorUniverseView view{258, "192.168.1.50:6454", data};
    monitor.emit(shell, 3, &view);
    monitor.select(5);
    // Without a view the index is still reported as selected, even though 5 lies beyond the total
    // of 3.
    monitor.emit(shell, 3, nullptr);

    auto events = shell.events_named("dmx-monitor");
    ASSERT_EQ(events.size(), 2u);
    const std::string prefix =
        R"({"index":0,"total":3,"universe":{"number":258,"target_address":"192.168.1.50:6454","dmx_data":[255,0,)";
    EXPECT_EQ(events[0].payload_json.substr(0, prefix.size()), prefix);
    auto parsed = nlohmann::json::parse(events[0].payload_json);
    ASSERT_EQ(parsed["universe"]["dmx_data"].size(), 512u);
    EXPECT_EQ(parsed["universe"]["dmx_data"][511], 7);
    EXPECT_EQ(events[1].payload_json, R"({"index":5,"total":3,"universe":null})");
}
