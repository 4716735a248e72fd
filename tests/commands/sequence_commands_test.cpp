// The timeline transport commands: the message each one sends, the argument
// parsing in front of the lock, and the failure texts.

#include "command_harness.hpp"
#include "engine/timeline/sequence.hpp"

using glowmere::testing::CommandHarness;
using nlohmann::json;
namespace engine = glowmere::engine;
namespace effects = glowmere::effects;

namespace {

// Calls the timeline commands through a harness and reads back either the messages they queued or
// the error text they returned. Successful calls are checked by draining the queue and looking at
// the variant alternative held at each position. Failing calls are provoked by bad arguments or by
// the state of the harness: no render loop, a full queue, a closed queue or a poisoned state.
const char* kSequence = R"({"id":"seq","label":"Show","duration_ms":5000,"segments":[],"loop_active":true})";

// The sequence travels as a string inside the JSON arguments, so it is parsed a second time by the
// command; dump() at the call site escapes the inner quotes.
json set_sequence_args(const std::string& text) { return json{{"sequenceJson", text}}; }

TEST(SequenceCommands, SetSequenceSendsTheParsedSequenceWithItsOwnRegistry) {
    CommandHarness h;
    auto r = h.call("set_sequence", set_sequence_args(kSequence).dump());
    ASSERT_TRUE(r.ok) << r.json;
    EXPECT_EQ(r.json, "null");
    auto messages = h.take_messages();
    ASSERT_EQ(messages.size(), 1u);
    auto& m = std::get<engine::SetSequence>(messages[0]);
    ASSERT_TRUE(m.sequence);
    EXPECT_EQ(m.sequence->id, "seq");
    EXPECT_EQ(m.sequence->duration_ms, 5000u);
    EXPECT_TRUE(m.sequence->loop_active);
    ASSERT_TRUE(m.registry);
    // The sequence has no segments, so these 22 effects cannot come from it: the registry is
    // filled independently of what the sequence uses.
    EXPECT_EQ(m.registry->effects.size(), 22u);
    EXPECT_TRUE(h.events().empty());
}

TEST(SequenceCommands, TransportMessagesCarryTheirValuesUnchanged) {
    CommandHarness h;
    // The checks below address the messages by row, m[0] to m[9], so a row inserted in the middle
    // shifts the indexes after it.
    const std::pair<const char*, const char*> calls[] = {
        {"play_sequence", "{}"},
        {"pause_sequence", "{}"},
        {"stop_sequence", "{}"},
        {"set_sequence_position", R"({"positionMs":18446744073709551615})"},
        {"set_preview_override", R"({"previewMs":0})"},
        {"set_preview_override", R"({"previewMs":null})"},
        {"set_preview_override", "{}"},
        {"set_sequence_loop", R"({"loopActive":false})"},
        {"set_sequence_crossfade", R"({"crossfadeMs":99999})"},
        {"set_segment_parameter", R"({"segmentId":"nowhere","parameterId":"p","valueJson":"{\"Float\": 2}"})"},
    };
    for (const auto& [name, args] : calls) {
        auto r = h.call(name, args);
        EXPECT_EQ(r.json, "null") << name;
    }
    auto m = h.take_messages();
    ASSERT_EQ(m.size(), 10u);
    EXPECT_TRUE(std::holds_alternative<engine::PlaySequence>(m[0]));
    EXPECT_TRUE(std::holds_alternative<engine::PauseSequence>(m[1]));
    EXPECT_TRUE(std::holds_alternative<engine::StopSequence>(m[2]));
    // 2^64 - 1 needs an unsigned 64-bit integer all the way: a double would round it to 2^64, and
    // a signed integer cannot hold it.
    EXPECT_EQ(std::get<engine::SetSequencePosition>(m[3]).position_ms, UINT64_MAX);
    // Zero is a real position and must not be taken for "no override"; a null and a missing key
    // both give the empty optional.
    EXPECT_EQ(std::get<engine::SetPreviewOverride>(m[4]).position_ms, std::optional<std::uint64_t>(0));
    EXPECT_FALSE(std::get<engine::SetPreviewOverride>(m[5]).position_ms);
    EXPECT_FALSE(std::get<engine::SetPreviewOverride>(m[6]).position_ms);
    EXPECT_FALSE(std::get<engine::SetSequenceLoop>(m[7]).loop_active);
    EXPECT_EQ(std::get<engine::SetSequenceCrossfade>(m[8]).crossfade_ms, 99999u);
    auto& p = std::get<engine::SetSegmentParameter>(m[9]);
    // No sequence was set in this harness, yet the message is queued: the command does not look
    // the segment up.
    EXPECT_EQ(p.segment_id, "nowhere");
    EXPECT_EQ(p.parameter_id, "p");
    EXPECT_EQ(p.value, effects::ParameterValue(2.0));  // an integer under Float is the float 2.0
    EXPECT_TRUE(h.events().empty());
}

TEST(SequenceCommands, ArgumentTextsAreCheckedFirst) {
    // With no render loop, a call with good arguments ends in the render loop error, so the texts
    // below show that parsing comes before that check.
    CommandHarness h(CommandHarness::Options{.render_loop = false});
    // Not a sequence: the reader's complaint with its position.
    for (const char* text :
         {"{", R"({"id":"x"})", R"({"id":"s","label":"L","duration_ms":-1,"segments":[],"loop_active":false})"}) {
        auto error = h.call("set_sequence", set_sequence_args(text).dump()).text();
        // rfind from position 0 can only match at the start, which makes this a prefix test; the
        // wording after the prefix stays open apart from the position.
        EXPECT_EQ(error.rfind("Sequence-JSON ungueltig: ", 0), 0u) << error;
        EXPECT_NE(error.find(" at line 1 column "), std::string::npos) << error;
    }
    struct Case {
        const char* value_json;
        const char* error;
    };
    // The rows fail one step deeper each time: not an object, two keys, one unknown key, then a
    // known key whose array has one element instead of two.
    const Case cases[] = {
        {"[0.5]", "Parameterwert muss ein JSON-Objekt sein"},
        {R"({"Float": 1, "Integer": 2})", "Parameterwert muss genau einen Schluessel haben, hat aber 2"},
        {R"({"ColorPalette": []})",
         "Unbekannter Parameterwert-Typ: 'ColorPalette'. Erlaubt: Integer, Float, Boolean, Color, Enum, Point2D"},
        {R"({"Point2D": [1]})", "Point2D-Wert muss genau 2 Elemente haben"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(h.call("set_segment_parameter",
                         json{{"segmentId", "s"}, {"parameterId", "p"}, {"valueJson", c.value_json}}.dump())
                      .text(),
                  c.error);
    // The outer arguments are well-formed here; only the inner text "{" is broken, so the
    // complaint comes from parsing the value itself.
    auto not_json =
        h.call("set_segment_parameter", json{{"segmentId", "s"}, {"parameterId", "p"}, {"valueJson", "{"}}.dump())
            .text();
    EXPECT_EQ(not_json.rfind("Ungueltiges JSON-Format: ", 0), 0u) << not_json;

    // Negative or fractional numbers never reach a body.
    for (const char* args : {R"({"positionMs":-1})", R"({"positionMs":1.5})"}) {
        auto r = h.call("set_sequence_position", args);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.text().find("positionMs"), std::string::npos) << r.text();
    }
    EXPECT_FALSE(h.call("set_sequence_crossfade", R"({"crossfadeMs":-5})").ok);
}

TEST(SequenceCommands, RenderLoopQueueAndLockTexts) {
    // All arguments must be valid, because a parse error would be reported ahead of the texts
    // compared below.
    const std::pair<const char*, std::string> calls[] = {
        {"set_sequence", set_sequence_args(kSequence).dump()},
        {"play_sequence", "{}"},
        {"pause_sequence", "{}"},
        {"stop_sequence", "{}"},
        {"set_sequence_position", R"({"positionMs":1})"},
        {"set_preview_override", "{}"},
        {"set_segment_parameter", R"({"segmentId":"s","parameterId":"p","valueJson":"{\"Boolean\":true}"})"},
        {"set_sequence_loop", R"({"loopActive":true})"},
        {"set_sequence_crossfade", R"({"crossfadeMs":1})"},
    };
    CommandHarness without(CommandHarness::Options{.render_loop = false});
    CommandHarness full;
    full.fill_queue();
    CommandHarness closed;
    closed.close_queue();
    CommandHarness poisoned;
    poisoned.poison_state();
    for (const auto& [name, args] : calls) {
        EXPECT_EQ(without.call(name, args).text(), "Render-Schleife nicht gestartet") << name;
        EXPECT_EQ(full.call(name, args).text(), "Senden fehlgeschlagen: no available capacity") << name;
        EXPECT_EQ(closed.call(name, args).text(), "Senden fehlgeschlagen: channel closed") << name;
        EXPECT_EQ(poisoned.call(name, args).text(), "Lock fehlgeschlagen: poisoned lock: another task failed inside")
            << name;
    }
    // The nine refused calls neither added a message nor pushed one out.
    EXPECT_EQ(full.queued(), engine::kRenderQueueCapacity);
}

}  // namespace
