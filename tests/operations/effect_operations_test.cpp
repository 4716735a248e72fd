// The live-slot operations announce what they did: a start as its request
// asks, every stop and parameter change with what was asked; nothing
// for a failure, nothing for a cue's clearing stop, nothing without a sink.

#include "operations/effect_operations.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/parameter_value_parser.hpp"
#include "engine/render_queue.hpp"
#include "json/reader.hpp"
#include "effects/scripted_effect_definition.hpp"
#include "operations/builtin_effect_definition.hpp"
#include "operations/slot_counter.hpp"
#include "support/recording_shell.hpp"

namespace engine = glowmere::engine;
namespace json = glowmere::json;
namespace operations = glowmere::operations;
using operations::ErrorKind;
using operations::StartAnnouncement;

namespace {

// Drives the start, stop and parameter operations through a real render queue and compares the
// recorded events with exact JSON text. The rig registers the effects, links the queue's sender
// and hands over the event sink before make_services takes the init, then keeps the receiver for
// itself. No render loop runs, so a sent command stays queued until a test takes it out. That lets
// the tests count commands apart from events and fill a queue on purpose.
struct Rig {
    explicit Rig(bool with_sink = true, std::size_t capacity = 16) {
        operations::ServicesInit init;
        glowmere::effects::register_builtin_effects(init.effect_registry);
        auto [sender, receiver] = engine::make_render_queue(capacity);
        init.render = operations::RenderLink(std::move(sender));
        // The structured binding hides the member of the same name, hence this->. The receiver is
        // kept as long as the rig so that the queue stays open for sending.
        this->receiver.emplace(std::move(receiver));
        // Without a sink the shell still exists but the services do not know it, so events() can
        // be read in both modes.
        if (with_sink) init.events = shell;
        services = operations::make_services(std::move(init));
    }
    std::vector<glowmere::testing::RecordingShell::Event> events() const { return shell->events(); }

    std::shared_ptr<glowmere::testing::RecordingShell> shell = std::make_shared<glowmere::testing::RecordingShell>();
    std::optional<engine::RenderReceiver> receiver;
    std::shared_ptr<operations::Services> services;
};

// Text that does not parse is recorded as a failure and gives a default value, so the failed
// result is not dereferenced.
json::Value json_of(std::string_view text) {
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : json::Value();
}

// {"effect_id":…,"slot_id":…,"target_fixture_ids":…}, keys in byte order.
std::string started_payload(const std::string& slot_id, const std::string& effect_id, const std::string& targets) {
    // The targets go in as finished JSON, either null or an array such as ["f1","f2"], while the
    // two ids are put in quotes without escaping.
    return R"({"effect_id":")" + effect_id + R"(","slot_id":")" + slot_id + R"(","target_fixture_ids":)" + targets +
           "}";
}

// The expected payloads spell this text out unescaped, so it must hold no quote, backslash or line
// break.
constexpr const char* kScript = "function render() end";

// The definition's own name is "S", while the events expect "lua": the effect id announced comes
// from the start request, not from here.
glowmere::effects::EffectDefinition script_definition() {
    return glowmere::effects::scripted_effect_definition({"S", "Test", "a script", {}}, kScript, {});
}

}  // namespace

// Each prefix gets a rig of its own, so the events seen belong to a single start.
TEST(EffectStartAnnouncement, TheIdTakesTheGivenPrefixAndTheStartIsAnnouncedAsAsked) {
    struct Case {
        const char* prefix;
        StartAnnouncement announcement;
        bool announced;
    };
    const Case cases[] = {
        {"slot-", StartAnnouncement::Effect, true}, {"mcp-", StartAnnouncement::Effect, true},
        {"lua-", StartAnnouncement::None, false},   {"hfx-", StartAnnouncement::None, false},
        {"cue-", StartAnnouncement::None, false},
    };
    for (const auto& c : cases) {
        Rig rig;
        // The counter is not part of the services, so a new rig does not restart it and no fixed
        // number can be expected. Taking one here uses it up: if this returns 7, the next start
        // must be number 8, as in "slot-8". Another start in between would break the comparison.
        const auto before = operations::take_slot_number();
        auto slot = operations::start_effect(*rig.services, {operations::builtin_effect_definition("feuer"),
                                                             "feuer",
                                                             std::vector<std::string>{"f1", "f2"},
                                                             {},
                                                             c.prefix,
                                                             c.announcement});
        ASSERT_TRUE(slot.ok()) << c.prefix;
        EXPECT_EQ(*slot, c.prefix + std::to_string(before + 1));
        // The unannounced starts must have succeeded and received their id all the same; just the
        // event is absent.
        if (!c.announced) {
            EXPECT_TRUE(rig.events().empty()) << c.prefix;
            continue;
        }
        ASSERT_EQ(rig.events().size(), 1u) << c.prefix;
        EXPECT_EQ(rig.events()[0].name, "effekt-gestartet");
        EXPECT_EQ(rig.events()[0].payload_json, started_payload(*slot, "feuer", R"(["f1","f2"])"));
    }
}

TEST(EffectStartAnnouncement, NoTargetsAreNullAndAScriptAnnouncedWithItsSourceCarriesIt) {
    Rig rig;
    auto all =
        operations::start_builtin_effect(*rig.services, "feuer", std::nullopt, "slot-", StartAnnouncement::Effect);
    ASSERT_TRUE(all.ok());
    auto script = operations::start_effect(
        *rig.services, {script_definition(), "lua", std::nullopt, {}, "mcp-lua-", StartAnnouncement::EffectWithSource});
    ASSERT_TRUE(script.ok());
    // rfind with position 0 can match at the very beginning only, which makes this a test for the
    // prefix.
    EXPECT_EQ(script->rfind("mcp-lua-", 0), 0u) << *script;
    const auto events = rig.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload_json, started_payload(*all, "feuer", "null"));
    EXPECT_EQ(events[1].name, "effekt-gestartet");
    // source_code stands between slot_id and target_fixture_ids because of the byte order of the
    // keys: "sl" comes before "so", and "s" before "t".
    EXPECT_EQ(events[1].payload_json, R"({"effect_id":"lua","slot_id":")" + *script +
                                          R"(","source_code":"function render() end","target_fixture_ids":null})");
}

TEST(EffectStartAnnouncement, APreparedScriptIsAnnouncedWithTheDefinitionsSource) {
    Rig rig;
    auto definition = script_definition();
    // The definition is passed here without being moved, because the start request below needs it
    // again for the announced source.
    auto instance = operations::prepare_effect(*rig.services, definition);
    ASSERT_TRUE(instance.ok());
    // The prepared instance is moved into the start and the definition travels beside it in the
    // request, so the caller supplies both.
    auto slot = operations::start_prepared_effect(
        *rig.services, std::move(instance).value(),
        {definition, "lua", std::vector<std::string>{"a"}, {}, "mcp-lua-", StartAnnouncement::EffectWithSource});
    ASSERT_TRUE(slot.ok());
    ASSERT_EQ(rig.events().size(), 1u);
    EXPECT_EQ(rig.events()[0].payload_json,
              R"({"effect_id":"lua","slot_id":")" + *slot +
                  R"(","source_code":"function render() end","target_fixture_ids":["a"]})");
}

TEST(EffectStopAnnouncement, TheIdAsGivenOrNullAndNothingForAClearingStop) {
    Rig rig;
    // Stopping a slot that was not started succeeds and is announced: the operation sends the
    // request on without checking that the slot runs.
    ASSERT_TRUE(operations::stop_effect(*rig.services, std::string("slot-that-never-ran")).ok());
    ASSERT_TRUE(operations::stop_effect(*rig.services, std::nullopt).ok());
    // This stop queues a command like the two before it but leaves no event, hence two events
    // below against three commands.
    ASSERT_TRUE(operations::stop_all_effects_unannounced(*rig.services).ok());
    const auto events = rig.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "effekt-gestoppt");
    EXPECT_EQ(events[0].payload_json, R"({"slot_id":"slot-that-never-ran"})");
    EXPECT_EQ(events[1].payload_json, R"({"slot_id":null})");
    // All three stops were sent.
    int stops = 0;
    // The loop ends at the first receive without a message. All sends happened earlier on this
    // same thread, so an empty queue here means that everything was counted.
    while (auto message = engine::try_recv_render_command(*rig.receiver).message)
        stops += std::holds_alternative<engine::StopEffect>(*message);
    EXPECT_EQ(stops, 3);
}

TEST(ParameterAnnouncement, TheValueIsAnnouncedAsSentNotAsRead) {
    Rig rig;
    // An integer under "Float" reads as a float but stays an integer in the event.
    const auto as_sent = json_of(R"({"Float": 2})");
    auto value = glowmere::effects::parse_parameter_value(as_sent);
    ASSERT_TRUE(value.ok());
    // The parsed value and the JSON it came from are passed side by side; the payload below must
    // match the JSON, with 2 not turned into 2.0.
    ASSERT_TRUE(operations::set_parameter(*rig.services, "slot-9", "speed", *value, as_sent).ok());
    ASSERT_EQ(rig.events().size(), 1u);
    EXPECT_EQ(rig.events()[0].name, "parameter-geaendert");
    EXPECT_EQ(rig.events()[0].payload_json, R"({"parameter_id":"speed","slot_id":"slot-9","value":{"Float":2}})");
}

TEST(EffectAnnouncements, FailuresAndAMissingSinkAnnounceNothing) {
    const auto as_sent = json_of(R"({"Float": 0.5})");
    auto value = glowmere::effects::parse_parameter_value(as_sent);
    ASSERT_TRUE(value.ok());
    {
        // With room for one command and nobody receiving, the queue stays full to the end of this
        // block, so every later send must fail.
        Rig full(true, 1);
        ASSERT_TRUE(operations::stop_all_effects_unannounced(*full.services).ok());  // fills the queue
        EXPECT_EQ(
            operations::start_builtin_effect(*full.services, "feuer", std::nullopt, "slot-", StartAnnouncement::Effect)
                .error()
                .kind,
            ErrorKind::QueueFull);
        EXPECT_EQ(operations::stop_effect(*full.services, std::nullopt).error().kind, ErrorKind::QueueFull);
        EXPECT_EQ(operations::set_parameter(*full.services, "s", "p", *value, as_sent).error().kind,
                  ErrorKind::QueueFull);
        // The queue is still full, yet the unknown effect is reported as EffectFailed: the effect
        // is made before anything is sent, so its failure comes first.
        EXPECT_EQ(
            operations::start_builtin_effect(*full.services, "nope", std::nullopt, "slot-", StartAnnouncement::Effect)
                .error()
                .kind,
            ErrorKind::EffectFailed);
        // The stop that filled the queue was an unannounced one, so an event found here could only
        // come from one of the failed calls.
        EXPECT_TRUE(full.events().empty());
    }
    // The default capacity of 16 leaves room for the three commands below, so they must succeed
    // even though there is no sink to tell.
    Rig silent(false);
    ASSERT_TRUE(
        operations::start_builtin_effect(*silent.services, "feuer", std::nullopt, "slot-", StartAnnouncement::Effect)
            .ok());
    ASSERT_TRUE(operations::stop_effect(*silent.services, std::nullopt).ok());
    ASSERT_TRUE(operations::set_parameter(*silent.services, "s", "p", *value, as_sent).ok());
    EXPECT_TRUE(silent.events().empty());
}
