/*
 * Calls the effect tools in-process and follows each call to its three outcomes: the reply or
 * error, the command put in the render queue, and the event announced to the shell. QueueEnv holds
 * the queue and the shell, and no render loop consumes the commands, so q.sent() hands them to the
 * test and empties the queue. A failed call must leave neither a command nor an event behind.
 * Environments without a render loop show which checks come before the queue is needed.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/render_command.hpp"
#include "json/reader.hpp"
#include "mcp/tool_call_support.hpp"

using namespace glowmere;
using glowmere::testing::ok_text;
using glowmere::testing::QueueEnv;

namespace {

// The number after "mcp-" in "Effect '<id>' started in slot 'mcp-<n>'".
std::uint64_t slot_number(const std::string& reply) {
    // The search takes the last match and includes the opening quote; the 5 skips the five
    // characters of 'mcp- and stoull stops at the closing quote, so 'mcp-12' gives 12. A script's
    // slot such as 'mcp-lua-2' has no digit there, and stoull would throw.
    const auto at = reply.rfind("'mcp-");
    EXPECT_NE(at, std::string::npos) << reply;
    return std::stoull(reply.substr(at + 5));
}

// `text` as the inside of a JSON string.
std::string escaped(std::string_view text) {
    // Only quotes and backslashes are escaped, so the input must hold no control characters.
    // {"Bogus": 1} becomes {\"Bogus\": 1}.
    std::string out;
    for (char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out;
}

mcp::ToolError err(std::int32_t code, std::string message) { return mcp::ToolError{code, std::move(message)}; }

}  // namespace

TEST(EffectTools, ListEffectsGivesTheCatalogueIndented) {
    auto q = QueueEnv::without_render_loop();  // needs no render loop and no state
    // The unknown argument x must be ignored.
    const std::string text = ok_text(q.call("list_effects", R"({"x": 1})"));
    auto parsed = json::parse(text);
    ASSERT_TRUE(parsed.ok());
    ASSERT_EQ(parsed->items().size(), 22u);
    for (const auto& entry : parsed->items()) {
        ASSERT_EQ(entry.members().size(), 3u);
        // Members are checked by position, so their order is part of the contract and not only
        // their presence.
        EXPECT_EQ(entry.members()[0].key, "id");
        EXPECT_EQ(entry.members()[1].key, "name");
        EXPECT_EQ(entry.members()[2].key, "beschreibung");
    }
    EXPECT_TRUE(text.starts_with("[\n  {\n    \"id\": \""));
}

TEST(EffectTools, GetEffectParametersReadsTheEffectsOwnList) {
    auto q = QueueEnv::without_render_loop();
    const std::string text = ok_text(q.call("get_effect_parameters", R"({"effect_id": "regenbogen"})"));
    // The fixed beginning pins the first parameter and the indentation; the two searches below
    // leave the order of the others open.
    EXPECT_TRUE(text.starts_with("[\n  {\n    \"id\": \"geschwindigkeit\",\n    \"name\": \"Speed\",\n")) << text;
    EXPECT_NE(text.find("\"id\": \"segmente\""), std::string::npos);
    EXPECT_NE(text.find("\"id\": \"spiegel\""), std::string::npos);

    auto unknown = q.call("get_effect_parameters", R"({"effect_id": "gibtsnicht"})");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), err(-32603, "Unbekannter Built-in-Effekt: 'gibtsnicht'"));
}

TEST(EffectTools, StartEffectSendsAndAnnounces) {
    QueueEnv q;
    const std::string first = ok_text(q.call("start_effect", R"({"effect_id": "regenbogen", "extra": true})"));
    EXPECT_TRUE(first.starts_with("Effect 'regenbogen' started in slot 'mcp-")) << first;
    // An unknown effect fails before a number is taken.
    auto unknown = q.call("start_effect", R"({"effect_id": "gibtsnicht"})");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), err(-32603, "Unbekannter Built-in-Effekt: 'gibtsnicht'"));
    const std::string second =
        ok_text(q.call("start_effect", R"({"effect_id": "feuer", "target_fixture_ids": ["f1"]})"));
    // The numbers are compared with each other and not with fixed values, so it does not matter
    // where the counter stands. A difference of 1 shows that the failed call in between took none.
    EXPECT_EQ(slot_number(second), slot_number(first) + 1);

    auto sent = q.sent();
    // Three calls but two commands: the unknown effect never reached the queue.
    ASSERT_EQ(sent.size(), 2u);
    const auto& start = std::get<engine::StartEffect>(sent[0]);
    EXPECT_EQ(start.slot_id, "mcp-" + std::to_string(slot_number(first)));
    EXPECT_EQ(start.effect_id, "regenbogen");
    // Absent targets stay absent instead of becoming an empty list; the event below shows them as
    // null.
    EXPECT_FALSE(start.target_fixture_ids.has_value());
    EXPECT_TRUE(start.parameter.empty());
    // The command carries an effect instance that is already built, so whoever takes it from the
    // queue need not look up the id.
    EXPECT_EQ(start.instance->definition().metadata.description, "Built-in effect: regenbogen");
    EXPECT_EQ(std::get<engine::StartEffect>(sent[1]).target_fixture_ids, (std::vector<std::string>{"f1"}));

    auto events = q.shell->events_named("effekt-gestartet");
    ASSERT_EQ(events.size(), 2u);
    // Payloads are compared as text, so the order of the keys and the missing spaces count too.
    EXPECT_EQ(events[0].payload_json, R"({"effect_id":"regenbogen","slot_id":"mcp-)" +
                                          std::to_string(slot_number(first)) + R"(","target_fixture_ids":null})");
    EXPECT_EQ(events[1].payload_json, R"({"effect_id":"feuer","slot_id":"mcp-)" + std::to_string(slot_number(second)) +
                                          R"(","target_fixture_ids":["f1"]})");
}

TEST(EffectTools, StartEffectFailures) {
    auto none = QueueEnv::without_render_loop();
    auto missing = none.call("start_effect", R"({"effect_id": "regenbogen"})");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), err(-32603, "Render loop not started"));
    EXPECT_TRUE(none.shell->events().empty());

    // A full queue: answered at once; the number taken is used up.
    QueueEnv full(1);
    const std::string first = ok_text(full.call("start_effect", R"({"effect_id": "regenbogen"})"));
    // The queue holds one command and the first start still fills it.
    auto refused = full.call("start_effect", R"({"effect_id": "regenbogen"})");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), err(-32603, "Send failed: no available capacity"));
    // The one event belongs to the first start; the refused one is not announced.
    EXPECT_EQ(full.shell->events().size(), 1u);
    // Taking the commands out makes room for the next start.
    full.sent();
    const std::string third = ok_text(full.call("start_effect", R"({"effect_id": "regenbogen"})"));
    // If the first start had 5, the refused one used up 6 and this one gets at least 7.
    EXPECT_GE(slot_number(third), slot_number(first) + 2);

    // The queue is full again at this point, yet the missing field is what gets reported:
    // arguments are read before anything is sent.
    auto no_id = full.call("start_effect", "{}");
    ASSERT_FALSE(no_id.ok());
    EXPECT_EQ(no_id.error(), err(-32602, "failed to deserialize parameters: missing field `effect_id`"));
}

TEST(EffectTools, SetParameterChecksTheValueFirst) {
    struct Case {
        const char* value_json;
        mcp::ToolError expected;
    };
    // One case for each step of the check: the value must be an object, have exactly one key, and
    // that key must name a known type.
    const Case cases[] = {
        {"2.5", err(-32602, "Parameterwert muss ein JSON-Objekt sein")},
        {R"({"Float": 1, "Integer": 2})", err(-32602, "Parameterwert muss genau einen Schluessel haben, hat aber 2")},
        {R"({"Bogus": 1})",
         err(-32602, "Unbekannter Parameterwert-Typ: 'Bogus'. Erlaubt: Integer, Float, Boolean, Color, Enum, Point2D")},
    };
    // No render loop: the value's own errors still come first.
    auto none = QueueEnv::without_render_loop();
    for (const auto& c : cases) {
        // value_json is a string that contains JSON, so the inner text has to be escaped before it
        // is placed between the quotes.
        const std::string arguments =
            R"({"slot_id": "s", "parameter_id": "p", "value_json": ")" + escaped(c.value_json) + "\"}";
        auto outcome = none.call("set_parameter", arguments);
        ASSERT_FALSE(outcome.ok()) << c.value_json;
        EXPECT_EQ(outcome.error(), c.expected) << c.value_json;
    }
    // The inner object lacks its closing brace while the outer arguments are well formed, so the
    // error comes from parsing the value itself. The exact column is left open.
    auto unterminated =
        none.call("set_parameter", R"({"slot_id": "s", "parameter_id": "p", "value_json": "{\"Float\": 2"})");
    ASSERT_FALSE(unterminated.ok());
    EXPECT_EQ(unterminated.error().code, -32602);
    EXPECT_TRUE(unterminated.error().message.starts_with("Invalid JSON: ")) << unterminated.error().message;
    EXPECT_NE(unterminated.error().message.find(" at line 1 column "), std::string::npos);

    // A valid value passes all those checks, and only then does the missing render loop show.
    auto not_started =
        none.call("set_parameter", R"({"slot_id": "s", "parameter_id": "p", "value_json": "{\"Float\": 2.5}"})");
    ASSERT_FALSE(not_started.ok());
    EXPECT_EQ(not_started.error(), err(-32603, "Render loop not started"));
    EXPECT_TRUE(none.shell->events().empty());
}

TEST(EffectTools, SetParameterOnAnySlot) {
    QueueEnv q;
    // No slot of this name was started, yet the call succeeds: the tool queues the change without
    // asking whether the slot exists.
    EXPECT_EQ(ok_text(q.call(
                  "set_parameter",
                  R"({"slot_id": "mcp-999", "parameter_id": "geschwindigkeit", "value_json": "{\"Float\": 2.5}"})")),
              "Set parameter 'geschwindigkeit' on slot 'mcp-999'");
    auto sent = q.sent();
    ASSERT_EQ(sent.size(), 1u);
    const auto& set = std::get<engine::SetParameter>(sent[0]);
    EXPECT_EQ(set.slot_id, "mcp-999");
    EXPECT_EQ(set.parameter_id, "geschwindigkeit");
    // 2.5 has an exact binary form, so comparing for equality is sound and the event prints the
    // same digits.
    EXPECT_EQ(set.value, effects::ParameterValue(2.5));
    auto events = q.shell->events_named("parameter-geaendert");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload_json,
              R"({"parameter_id":"geschwindigkeit","slot_id":"mcp-999","value":{"Float":2.5}})");
}

TEST(EffectTools, StopEffect) {
    QueueEnv q;
    EXPECT_EQ(ok_text(q.call("stop_effect")), "Stopped all effects");  // no arguments at all
    EXPECT_EQ(ok_text(q.call("stop_effect", R"({"slot_id": "mcp-7"})")), "Stopped effect in slot 'mcp-7'");
    auto sent = q.sent();
    ASSERT_EQ(sent.size(), 2u);
    // An absent slot id in the command means all slots; the event carries it as null.
    EXPECT_FALSE(std::get<engine::StopEffect>(sent[0]).slot_id.has_value());
    EXPECT_EQ(std::get<engine::StopEffect>(sent[1]).slot_id, "mcp-7");
    auto events = q.shell->events_named("effekt-gestoppt");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload_json, R"({"slot_id":null})");
    EXPECT_EQ(events[1].payload_json, R"({"slot_id":"mcp-7"})");

    // Stopping needs the render loop too, even when nothing is running, and a failed stop is not
    // announced.
    auto none = QueueEnv::without_render_loop();
    auto missing = none.call("stop_effect");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), err(-32603, "Render loop not started"));
    EXPECT_TRUE(none.shell->events().empty());
}
