// The playback tools: the timeline transport (one render command each,
// never waiting) and the two reads of the loaded sequence, which ask the
// render loop (through the shared reads) and wait at most 5 seconds.

#include <string>

#include "engine/timeline/playback_state.hpp"
#include "engine/timeline/sequence.hpp"
#include "engine/timeline/sequence_json.hpp"
#include "json/writer.hpp"
#include "mcp/tool_bodies.hpp"
#include "mcp/tool_support.hpp"
#include "operations/playback_operations.hpp"
#include "operations/sequence_operations.hpp"

namespace glowmere::mcp::tools {
namespace {

// Success here means that the command was sent without an error, not that the render loop has
// carried it out, since nothing waits for its effect. The caller builds the text before the status
// is looked at, and it is dropped when sending failed.
ToolOutcome transport_reply(const operations::OpStatus& sent, std::string text) {
    if (!sent) return util::Err(common_tool_error(sent.error()));
    return text_tool_result(std::move(text));
}

// The members appear in the order of these calls, which is ascending key order; a new member has
// to be put at its place by hand to keep that.
std::string playback_state_json(const engine::PlaybackStatusSnapshot& status) {
    std::string out;
    json::Writer w(out, json::Layout::Indented);
    w.begin_object();
    w.member("active_segment_ids", status.active_segment_ids);
    w.key("duration_ms").unsigned_integer(status.duration_ms);
    w.key("has_sequence").boolean(status.has_sequence);
    w.key("loop_active").boolean(status.loop_active);
    w.key("position_ms").unsigned_integer(status.position_ms);
    w.key("state").string(engine::playback_state_name(status.state));
    w.end_object();
    return out;
}

}  // namespace

Reply play_sequence(ToolEnv env) {
    co_return transport_reply(operations::play_sequence(*env.services), "Sequence playing");
}

Reply pause_sequence(ToolEnv env) {
    co_return transport_reply(operations::pause_sequence(*env.services), "Sequence paused");
}

Reply stop_sequence(ToolEnv env) {
    co_return transport_reply(operations::stop_sequence(*env.services), "Sequence stopped");
}

// Asking for 90000 in a sequence of 60000 ms still answers "Sequence position set to 90000ms"; the
// position in effect is read with get_playback_state.
Reply set_sequence_position(ToolEnv env, SetSequencePositionRequest request) {
    // The text repeats the position asked for; the render loop clamps it.
    co_return transport_reply(operations::set_sequence_position(*env.services, request.position_ms),
                              "Sequence position set to " + std::to_string(request.position_ms) + "ms");
}

Reply set_sequence_loop(ToolEnv env, SetSequenceLoopRequest request) {
    co_return transport_reply(operations::set_sequence_loop(*env.services, request.loop_active),
                              request.loop_active ? "Loop enabled" : "Loop disabled");
}

// Taking env by value keeps it in the coroutine frame while the read is suspended.
Reply get_sequence(ToolEnv env) {
    auto query = operations::playback_snapshot(env.services);
    auto snapshot = co_await std::move(query);
    if (!snapshot) co_return util::Err(render_reply_tool_error(snapshot.error()));
    // Having no sequence is a normal text result, not a tool error, and this test must come before
    // the dereference below.
    if (!snapshot->sequence) co_return text_tool_result("No sequence loaded.");
    co_return text_tool_result(engine::serialize_sequence_pretty(*snapshot->sequence));
}

// Needs no branch for an unloaded sequence, unlike get_sequence: the JSON covers that case with
// has_sequence.
Reply get_playback_state(ToolEnv env) {
    auto query = operations::playback_status(env.services);
    auto snapshot = co_await std::move(query);
    if (!snapshot) co_return util::Err(render_reply_tool_error(snapshot.error()));
    co_return text_tool_result(playback_state_json(*snapshot));
}

}  // namespace glowmere::mcp::tools
