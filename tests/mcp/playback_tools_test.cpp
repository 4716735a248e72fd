/*
 * Calls the playback tools by name with JSON arguments and checks both the reply text and what
 * reaches the render loop. QueueEnv exposes the command queue with nothing consuming it, so tests
 * can inspect, fill or stall it. LoopEnv answers state queries, which lets tests follow a change
 * from one tool call to the next. Commands are confirmed once queued, whereas the two reading
 * tools also need a reply from the loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render_command.hpp"
#include "mcp/tool_call_support.hpp"

using namespace glowmere;
using glowmere::testing::LoopEnv;
using glowmere::testing::ok_text;
using glowmere::testing::QueueEnv;

TEST(PlaybackTools, TransportQueuesOneCommandEach) {
    QueueEnv q;
    std::vector<engine::RenderCommand> sent;
    // Appends what is queued to sent, so the commands from several drains stay in the order they
    // were issued.
    const auto take = [&] {
        for (auto& m : q.sent()) sent.push_back(std::move(m));
    };
    // The unknown argument x is ignored rather than refused.
    EXPECT_EQ(ok_text(q.call("play_sequence", R"({"x": 1})")), "Sequence playing");  // no sequence needed
    EXPECT_EQ(ok_text(q.call("pause_sequence")), "Sequence paused");
    EXPECT_EQ(ok_text(q.call("stop_sequence")), "Sequence stopped");
    EXPECT_EQ(ok_text(q.call("set_sequence_position", R"({"position_ms": "1500"})")),
              "Sequence position set to 1500ms");
    take();  // taken before the next seek, which would otherwise replace it in the queue
    EXPECT_EQ(ok_text(q.call("set_sequence_position", R"({"position_ms": 999999999})")),
              "Sequence position set to 999999999ms");
    EXPECT_EQ(ok_text(q.call("set_sequence_loop", R"({"loop_active": false})")), "Loop disabled");
    EXPECT_EQ(ok_text(q.call("set_sequence_loop", R"({"loop_active": true})")), "Loop enabled");

    take();
    // Three transport commands, two seeks and two loop switches make 7. The first seek was given
    // as the string "1500" and must arrive as the number 1500.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_TRUE(std::holds_alternative<engine::PlaySequence>(sent[0]));
    EXPECT_TRUE(std::holds_alternative<engine::PauseSequence>(sent[1]));
    EXPECT_TRUE(std::holds_alternative<engine::StopSequence>(sent[2]));
    EXPECT_EQ(std::get<engine::SetSequencePosition>(sent[3]).position_ms, 1500u);
    EXPECT_EQ(std::get<engine::SetSequencePosition>(sent[4]).position_ms, 999999999u);
    EXPECT_FALSE(std::get<engine::SetSequenceLoop>(sent[5]).loop_active);
    EXPECT_TRUE(std::get<engine::SetSequenceLoop>(sent[6]).loop_active);
    EXPECT_TRUE(q.shell->events().empty());  // the render loop announces playback itself

    // Seeks in a row that the render loop has not taken yet leave only the last one queued.
    ASSERT_TRUE(q.call("set_sequence_position", R"({"position_ms": 1})").ok());
    ASSERT_TRUE(q.call("set_sequence_position", R"({"position_ms": 2})").ok());
    // Replaces the earlier list, so the count covers just the two seeks above, of which the second
    // survives.
    sent = q.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<engine::SetSequencePosition>(sent[0]).position_ms, 2u);

    auto missing = q.call("set_sequence_position", "{}");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              (mcp::ToolError{-32602, "failed to deserialize parameters: missing field `position_ms`"}));
    // The missing argument is found before anything is sent, so the queue stays empty.
    EXPECT_TRUE(q.sent().empty());
}

TEST(PlaybackTools, EveryToolRefusesAFullQueueAtOnce) {
    // Room for a single command, which the filler below takes up; nothing drains it, so each call
    // in the loop meets a full queue.
    QueueEnv q(1);
    auto filler = *q.env.services->render.sender();
    ASSERT_TRUE(engine::try_send_render_command(filler, engine::PlaySequence{}).sent());
    // The two reading tools are in the list as well, because their questions travel through the
    // same queue and fail with the same error.
    for (const auto& [tool, args] :
         std::vector<std::pair<std::string, std::string>>{{"play_sequence", "{}"},
                                                          {"pause_sequence", "{}"},
                                                          {"stop_sequence", "{}"},
                                                          {"set_sequence_position", R"({"position_ms": 1})"},
                                                          {"set_sequence_loop", R"({"loop_active": true})"},
                                                          {"get_sequence", "{}"},
                                                          {"get_playback_state", "{}"}}) {
        auto outcome = q.call(tool, args);
        ASSERT_FALSE(outcome.ok()) << tool;
        EXPECT_EQ(outcome.error(), (mcp::ToolError{-32603, "Send failed: no available capacity"})) << tool;
    }
    // Without a render loop there is no queue to be full, and the error says so instead of
    // reporting a lack of capacity.
    auto none = QueueEnv::without_render_loop();
    for (const char* tool : {"play_sequence", "get_playback_state"}) {
        auto outcome = none.call(tool);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), (mcp::ToolError{-32603, "Render loop not started"}));
    }
}

TEST(PlaybackTools, ReadsWithoutASequence) {
    // A loop with no sequence still answers: get_sequence gives a plain sentence, while
    // get_playback_state gives the full object with zeros and "Stopped".
    LoopEnv loop;
    EXPECT_EQ(ok_text(loop.call("get_sequence")), "No sequence loaded.");
    EXPECT_EQ(ok_text(loop.call("get_playback_state")), R"({
  "active_segment_ids": [],
  "duration_ms": 0,
  "has_sequence": false,
  "loop_active": false,
  "position_ms": 0,
  "state": "Stopped"
})");
}

TEST(PlaybackTools, ReadsTheLoadedSequence) {
    LoopEnv loop;
    // The order matters: the sequence must exist before the seek, since its duration of 60000 is
    // what limits the requested 999999999 in the state read below.
    ok_text(loop.call("create_sequence", R"({"label": "Show", "duration_ms": 60000})"));
    ok_text(loop.call("set_sequence_loop", R"({"loop_active": true})"));
    ok_text(loop.call("set_sequence_position", R"({"position_ms": 999999999})"));
    ok_text(loop.call("pause_sequence"));
    // The seek is clamped to the duration by the render loop.
    EXPECT_EQ(ok_text(loop.call("get_playback_state")), R"({
  "active_segment_ids": [],
  "duration_ms": 60000,
  "has_sequence": true,
  "loop_active": true,
  "position_ms": 60000,
  "state": "Paused"
})");
    const std::string sequence = ok_text(loop.call("get_sequence"));
    // The id differs from run to run, so the text is checked in pieces around it rather than as a
    // whole.
    EXPECT_TRUE(sequence.starts_with("{\n  \"id\": \"")) << sequence;
    EXPECT_NE(sequence.find("\n  \"label\": \"Show\",\n  \"duration_ms\": 60000,\n"), std::string::npos) << sequence;
    // No track was added by the test; a new sequence already comes with this one.
    EXPECT_NE(sequence.find("\"name\": \"Track 1\""), std::string::npos);
}

TEST(PlaybackTools, ASilentRenderLoopIsWaitedForFiveSeconds) {
    QueueEnv stalled;  // nothing reads the queue
    // The query is queued without trouble, so this error comes from waiting in vain for the reply.
    // The call blocks for that wait, which makes this test slow by design.
    auto outcome = stalled.call("get_playback_state");
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), (mcp::ToolError{-32603, "Render loop did not respond"}));
}
