// The effect slot commands: slot ids from the shared counter, the messages
// and events, the value parsing and every failure text.

#include "command_harness.hpp"
#include "operations/builtin_effect_definition.hpp"
#include "operations/slot_counter.hpp"
#include "effects/effect_definition_json.hpp"

using glowmere::testing::CommandHarness;
using nlohmann::json;
namespace commands = glowmere::commands;
namespace operations = glowmere::operations;
namespace effects = glowmere::effects;
namespace engine = glowmere::engine;
namespace project = glowmere::project;

namespace {

// Calls the effect slot commands by name through CommandHarness, handing over JSON text as a front
// end would. A test then looks at up to three results: the reply, the engine messages drained with
// take_messages, and the events announced. Slot numbers come from one counter that outlives a
// single harness, so the tests compare numbers with each other and never expect a fixed one.
// Failures are produced by harness switches: a filled or closed queue, a poisoned state lock, or
// no render loop at all.
std::uint64_t slot_number(const std::string& id, const std::string& prefix = "slot-") {
    EXPECT_EQ(id.rfind(prefix, 0), 0u) << id;
    // The check above does not stop the test, so an id with a wrong prefix still gets here, and
    // std::stoull throws if no digits follow. "lua-5" with the prefix "lua-" gives 5.
    return std::stoull(id.substr(prefix.size()));
}

// The whole definition is derived from the id: it serves as id and name, ends the description and
// names the built-in computation. Nothing checks here that the parameter list fits the effect; it
// is expected to be empty.
TEST(BuiltinEffectDefinition, FixedMetadataAndCapabilities) {
    const auto d = operations::builtin_effect_definition("feuer");
    EXPECT_EQ(d.hfx_version, "1.0.0");
    EXPECT_EQ(d.id, "feuer");
    EXPECT_EQ(d.metadata.name, "feuer");
    EXPECT_EQ(d.metadata.author.name, "Glowmere");
    EXPECT_FALSE(d.metadata.author.store_id);
    EXPECT_EQ(d.metadata.description, "Eingebauter Effekt: feuer");
    EXPECT_EQ(d.metadata.version, "1.0.0");
    EXPECT_TRUE(d.metadata.tags.empty());
    EXPECT_EQ(d.metadata.license, std::optional<std::string>("MIT"));
    EXPECT_EQ(d.metadata.created_at, "2025-01-01T00:00:00Z");
    EXPECT_EQ(d.metadata.updated_at, "2025-01-01T00:00:00Z");
    EXPECT_TRUE(d.parameter.empty());
    EXPECT_EQ(d.computation, effects::ComputationModel(effects::BuiltInComputation{"feuer"}));
    EXPECT_EQ(d.capabilities.category, effects::EffectCategory::Animated);
    EXPECT_TRUE(d.capabilities.animated);
    EXPECT_FALSE(d.capabilities.audio_reactive);
    EXPECT_FALSE(d.capabilities.composite);
    EXPECT_FALSE(d.capabilities.min_leds);
    EXPECT_EQ(d.capabilities.dimensions, std::vector<effects::EffectDimension>{effects::EffectDimension::Strip1D});
}

// The prefix has no counter of its own. If a is "slot-7", then b is "lua-8" and c is "slot-9", so
// numbers under one prefix may have gaps but no number is given out twice across prefixes.
TEST(SlotCounter, OneCounterForEveryPrefix) {
    const auto a = operations::next_slot_id("slot-");
    const auto b = operations::next_slot_id("lua-");
    const auto c = operations::next_slot_id("slot-");
    EXPECT_EQ(slot_number(b, "lua-"), slot_number(a) + 1);
    EXPECT_EQ(slot_number(c), slot_number(a) + 2);
}

TEST(StartEffect, SendsTheStartAndAnnouncesIt) {
    CommandHarness h;
    auto first = h.call("start_effect", R"({"effectId":"regenbogen"})");
    ASSERT_TRUE(first.ok) << first.json;
    auto second = h.call("start_effect", R"({"effectId":"volltonfarbe","targetFixtureIds":["a","b"]})");
    ASSERT_TRUE(second.ok) << second.json;
    const std::string id1 = first.text(), id2 = second.text();
    // Two starts in a row take neighbouring numbers, which holds only while nothing else in the
    // process draws from the counter between them.
    EXPECT_EQ(slot_number(id2), slot_number(id1) + 1);

    // The messages come out in the order of the calls, so index 0 belongs to "regenbogen" and
    // index 1 to "volltonfarbe".
    auto messages = h.take_messages();
    ASSERT_EQ(messages.size(), 2u);
    auto& m1 = std::get<engine::StartEffect>(messages[0]);
    EXPECT_EQ(m1.slot_id, id1);
    EXPECT_EQ(m1.effect_id, "regenbogen");
    EXPECT_FALSE(m1.target_fixture_ids);
    EXPECT_TRUE(m1.parameter.empty());
    // This must be an ASSERT, because the next line dereferences the instance.
    ASSERT_TRUE(m1.instance);
    EXPECT_FALSE(m1.instance->definition().parameter.empty());  // the effect's own parameters
    auto& m2 = std::get<engine::StartEffect>(messages[1]);
    EXPECT_EQ(m2.target_fixture_ids, std::optional<engine::FixtureIds>(engine::FixtureIds{"a", "b"}));

    auto events = h.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "effekt-gestartet");
    // The payload is compared as text, so key order and spacing count. The keys stand in
    // alphabetical order, and the slot id is spliced in because its number differs from run to
    // run.
    EXPECT_EQ(events[0].payload_json,
              R"({"effect_id":"regenbogen","slot_id":")" + id1 + R"(","target_fixture_ids":null})");
    EXPECT_EQ(events[1].payload_json,
              R"({"effect_id":"volltonfarbe","slot_id":")" + id2 + R"(","target_fixture_ids":["a","b"]})");
}

// No list and an empty list are two different requests: null gives an unset optional, [] gives a
// set optional holding no ids. Both the message and the event have to keep them apart.
TEST(StartEffect, NullTargetsAreNoneAndAnEmptyListStaysAList) {
    CommandHarness h;
    ASSERT_TRUE(h.call("start_effect", R"({"effectId":"atmen","targetFixtureIds":null})").ok);
    ASSERT_TRUE(h.call("start_effect", R"({"effectId":"atmen","targetFixtureIds":[]})").ok);
    auto messages = h.take_messages();
    EXPECT_FALSE(std::get<engine::StartEffect>(messages[0]).target_fixture_ids);
    // An optional with an empty list is not equal to an unset one, so this fails if the two are
    // ever folded together.
    EXPECT_EQ(std::get<engine::StartEffect>(messages[1]).target_fixture_ids,
              std::optional<engine::FixtureIds>(engine::FixtureIds{}));
    EXPECT_NE(h.events()[0].payload_json.find("\"target_fixture_ids\":null"), std::string::npos);
    EXPECT_NE(h.events()[1].payload_json.find("\"target_fixture_ids\":[]"), std::string::npos);
}

TEST(StartEffect, FailuresSendNothingAndOnlyAFailedSendUsesANumber) {
    CommandHarness h;
    // Taking a number here gives the baseline, and it uses that number up. With before = 10, the
    // unknown ids take nothing, the send into the full queue takes 11, and the next successful
    // start is "slot-12".
    const auto before = operations::take_slot_number();
    EXPECT_EQ(h.call("start_effect", R"({"effectId":"nope"})").text(), "Unbekannter Built-in-Effekt: 'nope'");
    // Effect ids are matched with their case, so the capital R makes this one unknown.
    EXPECT_EQ(h.call("start_effect", R"({"effectId":"Regenbogen"})").text(),
              "Unbekannter Built-in-Effekt: 'Regenbogen'");
    EXPECT_EQ(h.queued(), 0u);

    // With the queue full the command does not wait for room; it fails at once with the capacity
    // text. take_messages below makes room again for the start that must succeed.
    h.fill_queue();
    EXPECT_EQ(h.call("start_effect", R"({"effectId":"regenbogen"})").text(),
              "Senden des Effekts fehlgeschlagen: no available capacity");
    EXPECT_TRUE(h.events().empty());
    h.take_messages();
    // Unknown ids took no number; the failed send took before + 1.
    EXPECT_EQ(slot_number(h.call("start_effect", R"({"effectId":"regenbogen"})").text()), before + 2);

    // A closed queue has its own reason after the same leading text, so a caller can tell it from
    // a full one.
    h.close_queue();
    EXPECT_EQ(h.call("start_effect", R"({"effectId":"regenbogen"})").text(),
              "Senden des Effekts fehlgeschlagen: channel closed");

    // Without a render loop there is nothing to send to, which has a text of its own and is found
    // before any send.
    CommandHarness without(CommandHarness::Options{.render_loop = false});
    EXPECT_EQ(without.call("start_effect", R"({"effectId":"regenbogen"})").text(),
              "Render-Schleife ist nicht gestartet");
    // The effect id is checked first.
    EXPECT_EQ(without.call("start_effect", R"({"effectId":"nope"})").text(), "Unbekannter Built-in-Effekt: 'nope'");
    EXPECT_TRUE(without.events().empty());
}

// Leaving slotId out and sending null mean the same: the message goes out with no slot id, and the
// event carries null.
TEST(StopEffect, OneOrAllSlotsWithTheirEvent) {
    CommandHarness h;
    // No slot was started in this harness, so the command passes the id on without checking that
    // it exists, and answers null.
    ASSERT_EQ(h.call("stop_effect", R"({"slotId":"slot-77"})").json, "null");
    ASSERT_TRUE(h.call("stop_effect", "{}").ok);
    ASSERT_TRUE(h.call("stop_effect", R"({"slotId":null})").ok);
    auto messages = h.take_messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(std::get<engine::StopEffect>(messages[0]).slot_id, std::optional<std::string>("slot-77"));
    EXPECT_FALSE(std::get<engine::StopEffect>(messages[1]).slot_id);
    EXPECT_FALSE(std::get<engine::StopEffect>(messages[2]).slot_id);
    auto events = h.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "effekt-gestoppt");
    EXPECT_EQ(events[0].payload_json, R"({"slot_id":"slot-77"})");
    EXPECT_EQ(events[1].payload_json, R"({"slot_id":null})");
}

// Targets are replaced as a whole. Leaving the list out sends an unset optional, which takes the
// restriction away, and unlike start and stop no event follows.
TEST(UpdateTargetFixtures, ReplacesOrClearsTheTargetsWithoutAnEvent) {
    CommandHarness h;
    ASSERT_TRUE(h.call("update_target_fixtures", R"({"slotId":"slot-1","targetFixtureIds":["x"]})").ok);
    ASSERT_TRUE(h.call("update_target_fixtures", R"({"slotId":"slot-1"})").ok);
    auto messages = h.take_messages();
    auto& m = std::get<engine::UpdateTargetFixtures>(messages[0]);
    EXPECT_EQ(m.slot_id, "slot-1");
    EXPECT_EQ(m.target_fixture_ids, std::optional<engine::FixtureIds>(engine::FixtureIds{"x"}));
    EXPECT_FALSE(std::get<engine::UpdateTargetFixtures>(messages[1]).target_fixture_ids);
    EXPECT_TRUE(h.events().empty());
}

// valueJson is JSON text inside a JSON string, so it is parsed a second time. The message carries
// the typed value, while the event carries the JSON that was sent.
TEST(SetParameter, SendsTheParsedValueAndEchoesTheJsonAsSent) {
    CommandHarness h;
    ASSERT_TRUE(h.call("set_parameter", R"({"slotId":"slot-9","id":"tempo","valueJson":"{\"Float\": 2}"})").ok);
    ASSERT_TRUE(
        h.call("set_parameter",
               R"({"slotId":"slot-9","id":"farbe","valueJson":"{\"Color\":{\"r\":1,\"g\":0.5,\"b\":0,\"a\":1}}"})")
            .ok);
    auto messages = h.take_messages();
    auto& m = std::get<engine::SetParameter>(messages[0]);
    EXPECT_EQ(m.slot_id, "slot-9");
    EXPECT_EQ(m.parameter_id, "tempo");
    // The integer 2 under the Float key becomes the double 2.0, because the key decides the type
    // and not the way the number is written.
    EXPECT_EQ(m.value, effects::ParameterValue(2.0));
    auto& c = std::get<engine::SetParameter>(messages[1]);
    // The text names only r, g, b and a. The last two values, 0.0 and 0.5, are filled in by the
    // parser as defaults.
    EXPECT_EQ(c.value, effects::ParameterValue(effects::LinRgba{1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f}));
    auto events = h.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "parameter-geaendert");
    // The integer sent under Float stays an integer in the event.
    EXPECT_EQ(events[0].payload_json, R"({"parameter_id":"tempo","slot_id":"slot-9","value":{"Float":2}})");
    // Only the four channels that were sent come back, sorted by key; the two defaults added to
    // the message do not show up here.
    EXPECT_EQ(events[1].payload_json,
              R"({"parameter_id":"farbe","slot_id":"slot-9","value":{"Color":{"a":1,"b":0,"g":0.5,"r":1}}})");
}

// With a key given twice the last value wins, and the object counts as having one key. It
// therefore passes the rule of exactly one key, and message and event agree on 2.
TEST(SetParameter, ARepeatedKeyIsEchoedOnceWithTheValueSent) {
    CommandHarness h;
    ASSERT_TRUE(h.call("set_parameter", R"({"slotId":"s","id":"p","valueJson":"{\"Float\":1,\"Float\":2}"})").ok);
    auto messages = h.take_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(std::get<double>(std::get<engine::SetParameter>(messages[0]).value), 2.0);
    ASSERT_EQ(h.events().size(), 1u);
    EXPECT_EQ(h.events()[0].payload_json, R"({"parameter_id":"p","slot_id":"s","value":{"Float":2}})");
}

TEST(SetParameter, BadValuesAreReportedBeforeTheLockIsTaken) {
    CommandHarness h;
    h.poison_state();  // the value texts still come first
    struct Case {
        const char* value_json;
        const char* error;
    };
    // One text for each check, in the order a value meets them: not an object, more than one key,
    // an unknown type, then a wrong value under a known type.
    const Case cases[] = {
        {"[1, 2]", "Parameterwert muss ein JSON-Objekt sein"},
        {R"({"Float": 1, "Integer": 2})", "Parameterwert muss genau einen Schluessel haben, hat aber 2"},
        {R"({"Curve": [[0, 0]]})",
         "Unbekannter Parameterwert-Typ: 'Curve'. Erlaubt: Integer, Float, Boolean, Color, Enum, Point2D"},
        {R"({"Integer": 1.5})", "Integer-Wert muss eine Ganzzahl sein"},
        {R"({"Color": {"r": 1, "g": 1, "b": 1}})", "Color: 'a' fehlt oder ist keine Zahl"},
    };
    // Text that is no JSON: the reader's own complaint with its position.
    auto not_json = h.call("set_parameter", json{{"slotId", "s"}, {"id", "p"}, {"valueJson", "[1"}}.dump()).text();
    EXPECT_EQ(not_json.rfind("Ungueltiges JSON-Format: ", 0), 0u) << not_json;
    // "[1" is two characters long and ends inside the array, so the position given is column 2.
    EXPECT_NE(not_json.find(" at line 1 column 2"), std::string::npos) << not_json;
    for (const auto& c : cases) {
        // Building the arguments with json and dump escapes the quotes of the inner text, which
        // would otherwise end the valueJson string early.
        auto r = h.call("set_parameter", json{{"slotId", "s"}, {"id", "p"}, {"valueJson", c.value_json}}.dump());
        EXPECT_EQ(r.text(), c.error) << c.value_json;
    }
    // A good value gets past the parsing and meets the poisoned lock, which shows that the earlier
    // complaints really came before it.
    EXPECT_EQ(h.call("set_parameter", R"({"slotId":"s","id":"p","valueJson":"{\"Boolean\":true}"})").text(),
              "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside");
    EXPECT_TRUE(h.events().empty());
}

// The three commands share the text for a missing render loop, but each names its own message when
// a send fails.
TEST(EffectCommands, RenderLoopAndQueueFailureTexts) {
    const std::string value = R"({"slotId":"s","id":"p","valueJson":"{\"Boolean\":true}"})";
    CommandHarness without(CommandHarness::Options{.render_loop = false});
    EXPECT_EQ(without.call("stop_effect").text(), "Render-Schleife ist nicht gestartet");
    EXPECT_EQ(without.call("update_target_fixtures", R"({"slotId":"s"})").text(),
              "Render-Schleife ist nicht gestartet");
    EXPECT_EQ(without.call("set_parameter", value).text(), "Render-Schleife ist nicht gestartet");

    CommandHarness h;
    h.fill_queue();
    EXPECT_EQ(h.call("stop_effect").text(), "Senden der Stopp-Nachricht fehlgeschlagen: no available capacity");
    EXPECT_EQ(h.call("update_target_fixtures", R"({"slotId":"s"})").text(),
              "Senden der UpdateTargetFixtures-Nachricht fehlgeschlagen: no available capacity");
    EXPECT_EQ(h.call("set_parameter", value).text(),
              "Senden der Parameter-Aktualisierung fehlgeschlagen: no available capacity");
    // Nothing was taken out since the queue was filled, yet the closed state is what gets
    // reported.
    h.close_queue();
    EXPECT_EQ(h.call("stop_effect").text(), "Senden der Stopp-Nachricht fehlgeschlagen: channel closed");
    EXPECT_TRUE(h.events().empty());

    // The queue is still closed at this point, so getting the lock text shows that the lock is
    // taken before the send is tried.
    h.poison_state();
    const std::string lock_text = "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside";
    EXPECT_EQ(h.call("start_effect", R"({"effectId":"regenbogen"})").text(), lock_text);
    EXPECT_EQ(h.call("stop_effect").text(), lock_text);
    EXPECT_EQ(h.call("update_target_fixtures", R"({"slotId":"s"})").text(), lock_text);
    // Reading the parameters takes the lock even for a built-in effect, although it needs no
    // render loop.
    EXPECT_EQ(h.call("get_effect_parameters", R"({"effectId":"regenbogen"})").text(), lock_text);
    // The list still answers with the lock poisoned, so it does not depend on the shared state.
    EXPECT_EQ(h.call("list_effects").value().size(), 22u);
}

TEST(EffectCatalogueCommands, ListAndParametersWithoutRenderLoop) {
    CommandHarness h(CommandHarness::Options{.render_loop = false});
    auto list = h.call("list_effects");
    ASSERT_TRUE(list.ok);
    // The number of built-in effects is fixed here and in the test above; adding or removing one
    // means changing both.
    ASSERT_EQ(list.value().size(), 22u);
    for (const auto& entry : list.value()) {
        ASSERT_EQ(entry.size(), 3u);
        EXPECT_TRUE(entry["id"].is_string() && entry["name"].is_string() && entry["beschreibung"].is_string());
    }
    // "id" comes first although "beschreibung" would sort before it, so replies keep their written
    // field order, unlike the event payloads.
    EXPECT_EQ(list.json.rfind("[{\"id\":", 0), 0u);

    auto params = h.call("get_effect_parameters", R"({"effectId":"volltonfarbe"})");
    ASSERT_TRUE(params.ok) << params.json;
    // The exact text also fixes that whole floats keep their decimal, as in 1.0, and that a
    // missing group is written as null.
    EXPECT_EQ(params.json,
              R"([{"id":"farbe","name":"Color","description":"The color applied to all LEDs","group":null,)"
              R"("param_type":{"type":"Color","config":{"default":[1.0,0.0,0.0,1.0]}},"automatable":true}])");
    EXPECT_EQ(h.call("get_effect_parameters", R"({"effectId":"my-script"})").text(),
              "Unbekannter Built-in-Effekt: 'my-script'");
}

}  // namespace
