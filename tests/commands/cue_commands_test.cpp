// The cue list and trigger_cue: looks and shows through the one control
// action, the matching rules, the shared slot counter, the "cue-triggered"
// event and the control actions' failure texts.

#include "command_harness.hpp"
#include "effects/effect_definition_json.hpp"
#include "operations/builtin_effect_definition.hpp"
#include "operations/slot_counter.hpp"

using glowmere::testing::CommandHarness;
using nlohmann::json;
namespace engine = glowmere::engine;
namespace operations = glowmere::operations;

namespace {

// Fires cues through the harness and checks what a trigger leaves behind: the messages on the
// render queue, the event at the shell and the cue recorded as active. The helpers build cues as
// JSON, either looks made of effect slots or shows holding a sequence. No render loop drains the
// queue, so a test has to take the messages of earlier triggers before it counts new ones. Slot
// numbers come from a counter that outlives a single harness, so expected slot ids are computed
// from a number read just before.
json builtin(const std::string& id) {
    return json::parse(glowmere::effects::effect_definition_to_pretty_json(operations::builtin_effect_definition(id)));
}

// Targets left out become JSON null, meaning no fixture selection, which is different from an
// empty list. An unknown effect id is not refused here or by set_cues; it only fails when the cue
// is fired.
json slot(const std::string& effect_id, json parameter = json::object(), json targets = nullptr) {
    return {{"effect_definition", builtin(effect_id)}, {"parameter", parameter}, {"target_fixture_ids", targets}};
}

json look(const std::string& number, const std::string& label, json slots) {
    return {{"number", number}, {"label", label}, {"action", {{"kind", "look"}, {"slots", slots}}}};
}

// The sequence has fixed values (id "seq", 5000 ms) that the show test looks for again in the
// message sent to the renderer.
json show(const std::string& number, const std::string& label) {
    return {{"number", number},
            {"label", label},
            {"action",
             {{"kind", "show"},
              {"sequence",
               {{"id", "seq"},
                {"label", "Show"},
                {"duration_ms", 5000},
                {"segments", json::array()},
                {"loop_active", true}}}}}};
}

// Dumps twice on purpose: the command expects the list as a string argument, so the inner dump
// makes the text and the outer one escapes it into the arguments object.
std::string set_cues_args(const json& cues) { return json{{"cuesJson", cues.dump()}}.dump(); }
std::string trigger_args(const std::string& id) { return json{{"id", id}}.dump(); }

// Returns a copy, so the store's lock is released before the test calls its next command.
std::optional<operations::ActiveCue> active(CommandHarness& h) {
    return h.services().cues->lock_ignoring_poison()->active_cue;
}

}  // namespace

TEST(TriggerCue, ALookStopsEverySlotAndStartsItsSnapshotsAsCueSlots) {
    CommandHarness h;
    // One slot has a parameter and a target, the other has neither, so both forms pass through the
    // same look.
    const json cues = json::array(
        {look("1", "Rot",
              {slot("volltonfarbe", {{"farbe", {{"Color", {{"r", 1}, {"g", 0}, {"b", 0}, {"a", 1}}}}}}, {"a"}),
               slot("regenbogen")})});
    ASSERT_EQ(h.call("set_cues", set_cues_args(cues)).json, "null");
    // Uses up one number of the shared counter to learn where it stands. If this gives 41, the two
    // slots must become cue-42 and cue-43.
    const auto last = operations::take_slot_number();
    auto fired = h.call("trigger_cue", trigger_args("1"));
    ASSERT_TRUE(fired.ok) << fired.json;
    EXPECT_EQ(fired.text(), "Rot");

    auto messages = h.take_messages();
    ASSERT_EQ(messages.size(), 3u);
    // A stop without a slot id applies to every slot. It has to come before the starts, or it
    // would end the slots the look has just started.
    EXPECT_FALSE(std::get<engine::StopEffect>(messages[0]).slot_id);
    auto& first = std::get<engine::StartEffect>(messages[1]);
    EXPECT_EQ(first.slot_id, "cue-" + std::to_string(last + 1));
    EXPECT_EQ(first.effect_id, "volltonfarbe");
    EXPECT_EQ(first.target_fixture_ids, std::optional<engine::FixtureIds>(engine::FixtureIds{"a"}));
    ASSERT_EQ(first.parameter.count("farbe"), 1u);
    auto& second = std::get<engine::StartEffect>(messages[2]);
    EXPECT_EQ(second.slot_id, "cue-" + std::to_string(last + 2));
    // Null targets arrive as an empty optional, not as a list with no fixtures.
    EXPECT_FALSE(second.target_fixture_ids);

    auto events = h.events();
    ASSERT_EQ(events.size(), 1u);  // no "effekt-gestartet" for cue slots
    EXPECT_EQ(events[0].name, "cue-triggered");
    EXPECT_EQ(events[0].payload_json, R"({"kind":"look","label":"Rot","number":"1"})");
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(active(h), (operations::ActiveCue{"1", "Rot", "look"}));
}

TEST(TriggerCue, AShowLoadsRewindsAndPlaysItsSequence) {
    CommandHarness h;
    ASSERT_TRUE(h.call("set_cues", set_cues_args(json::array({show("7", "")}))).ok);
    // The second round shows that firing does not use up the stored sequence and that a cue
    // already active is loaded and rewound again.
    for (int round = 0; round < 2; ++round) {
        auto fired = h.call("trigger_cue", trigger_args("7"));
        ASSERT_TRUE(fired.ok) << fired.json;
        EXPECT_EQ(fired.text(), "7");  // no label: the number
        auto messages = h.take_messages();
        ASSERT_EQ(messages.size(), 3u);
        auto& set = std::get<engine::SetSequence>(messages[0]);
        ASSERT_TRUE(set.sequence);
        EXPECT_EQ(set.sequence->id, "seq");
        EXPECT_EQ(set.sequence->duration_ms, 5000u);
        EXPECT_EQ(std::get<engine::SetSequencePosition>(messages[1]).position_ms, 0u);
        EXPECT_TRUE(std::holds_alternative<engine::PlaySequence>(messages[2]));
    }
    // The event keeps the empty label; only the command's answer falls back to the number.
    EXPECT_EQ(h.events().back().payload_json, R"({"kind":"show","label":"","number":"7"})");
    EXPECT_EQ(active(h), (operations::ActiveCue{"7", "", "show"}));
}

TEST(TriggerCue, MatchesNumberOrLabelInListOrder) {
    CommandHarness h;
    // The first cue's label and the second cue's number are both "2".
    ASSERT_TRUE(
        h.call("set_cues", set_cues_args(json::array({look("1", "2", json::array()), look("2", "", json::array()),
                                                      look("", "Leer", json::array())})))
            .ok);
    // The first cue wins through its label although the second has the number "2". The answer is
    // the same text for both, so the active cue's number tells them apart.
    EXPECT_EQ(h.call("trigger_cue", trigger_args("2")).text(), "2");
    EXPECT_EQ(active(h)->number, "1");
    // The second cue has an empty label and stands earlier in the list, yet it is passed over: an
    // empty label never matches, an empty number does.
    EXPECT_EQ(h.call("trigger_cue", trigger_args("")).text(), "Leer");  // matches the empty number
    // Matching is case-sensitive, so "leer" does not find "Leer".
    EXPECT_EQ(h.call("trigger_cue", trigger_args("leer")).text(), "Cue 'leer' not found");
    // A look without slots stops everything and starts nothing.
    h.take_messages();
    ASSERT_TRUE(h.call("trigger_cue", trigger_args("1")).ok);
    auto messages = h.take_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<engine::StopEffect>(messages[0]));

    ASSERT_TRUE(h.call("set_cues", set_cues_args(json::array())).ok);
    EXPECT_EQ(h.call("trigger_cue", trigger_args("1")).text(), "Cue '1' not found");
    EXPECT_EQ(active(h)->number, "1");  // emptying the list keeps the cue fired last
}

TEST(TriggerCue, ABadSlotStopsTheLookHalfWayAndRecordsNothing) {
    CommandHarness h;
    // Fires a good cue first, so that there is an active cue which the failing look could wrongly
    // replace.
    ASSERT_TRUE(h.call("set_cues", set_cues_args(json::array({show("1", "Vorher")}))).ok);
    ASSERT_TRUE(h.call("trigger_cue", trigger_args("1")).ok);
    h.clear_events();
    h.take_messages();
    ASSERT_TRUE(
        h.call("set_cues", set_cues_args(json::array({look("2", "Kaputt", {slot("atmen"), slot("gibtsnicht")})}))).ok);
    EXPECT_EQ(h.call("trigger_cue", trigger_args("2")).text(), "Unbekannter Built-in-Effekt: 'gibtsnicht'");
    auto messages = h.take_messages();
    // Slots are sent one by one as they are resolved, and nothing is taken back when a later one
    // fails.
    ASSERT_EQ(messages.size(), 2u);  // the stop and the first slot stay sent
    EXPECT_EQ(std::get<engine::StartEffect>(messages[1]).effect_id, "atmen");
    EXPECT_TRUE(h.events().empty());
    EXPECT_EQ(active(h)->label, "Vorher");
}

TEST(TriggerCue, CueSlotsContinueTheSharedCounter) {
    CommandHarness h;
    ASSERT_TRUE(h.call("set_cues", set_cues_args(json::array({look("1", "", {slot("atmen")})}))).ok);
    const std::string started = h.call("start_effect", R"({"effectId":"atmen"})").text();
    // Skips the five-character prefix of the slot id to get its number. If that is 12, the cue's
    // slot must be cue-13.
    const auto n = std::stoull(started.substr(5));
    ASSERT_TRUE(h.call("trigger_cue", trigger_args("1")).ok);
    auto messages = h.take_messages();
    // Reads the last message, because the queue still holds what start_effect sent.
    EXPECT_EQ(std::get<engine::StartEffect>(messages.back()).slot_id, "cue-" + std::to_string(n + 1));
}

TEST(TriggerCue, TheControlActionsTexts) {
    const json one = json::array({look("1", "", {slot("atmen")})});
    {
        // Without a render loop the cue list can still be stored; only firing fails, and no cue
        // becomes active.
        CommandHarness without(CommandHarness::Options{.render_loop = false});
        ASSERT_TRUE(without.call("set_cues", set_cues_args(one)).ok);
        EXPECT_EQ(without.call("trigger_cue", trigger_args("1")).text(), "Render loop not started");
        EXPECT_FALSE(active(without));
    }
    CommandHarness h;
    ASSERT_TRUE(h.call("set_cues", set_cues_args(one)).ok);
    h.fill_queue();
    EXPECT_EQ(h.call("trigger_cue", trigger_args("1")).text(), "Send failed: no available capacity");
    // The queue is still full at this point, so a closed channel is reported ahead of missing
    // capacity.
    h.close_queue();
    EXPECT_EQ(h.call("trigger_cue", trigger_args("1")).text(), "Send failed: channel closed");
    EXPECT_TRUE(h.events().empty());
    // Comes last because the harness offers no way to undo it. The failure happened under the
    // device store's lock, yet both cue commands refuse, each with its own text, and trigger_cue
    // reports it ahead of the closed channel.
    h.poison_state();
    EXPECT_EQ(h.call("trigger_cue", trigger_args("1")).text(),
              "Mutex poisoned: poisoned lock: another task failed inside");
    EXPECT_EQ(h.call("set_cues", set_cues_args(one)).text(),
              "Lock fehlgeschlagen: poisoned lock: another task failed inside");
}

TEST(SetCues, RefusesBadListsAndKeepsThePreviousOne) {
    CommandHarness h;
    ASSERT_TRUE(h.call("set_cues", set_cues_args(json::array({look("1", "A", json::array())}))).ok);
    // In order: an unknown action kind, a missing number, an object in place of the list, and text
    // that is not JSON. The last one still makes a valid call, since it travels inside a string
    // argument.
    const char* bad[] = {
        R"([{"number":"2","label":"","action":{"kind":"mood","slots":[]}}])",
        R"([{"label":"","action":{"kind":"look","slots":[]}}])",
        R"({"number":"2"})",
        "[",
    };
    for (const char* text : bad) {
        auto r = h.call("set_cues", json{{"cuesJson", text}}.dump());
        // rfind with position 0 tests for a prefix; the parser's own wording after it is left
        // open.
        EXPECT_EQ(r.text().rfind("Cue-JSON ungueltig: ", 0), 0u) << r.json;
    }
    EXPECT_EQ(h.services().cues->lock_ignoring_poison()->cues.size(), 1u);
    EXPECT_EQ(h.call("trigger_cue", trigger_args("A")).text(), "A");
}
