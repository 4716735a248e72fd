// Firing a cue: the first cue whose number, or else non-empty label, matches;
// a look clears the slots and starts its snapshots as "cue-<n>" without
// announcing them, a show loads, rewinds and plays its sequence; a fired cue
// is recorded and announced with "cue-triggered", a failed one neither.

#include "operations/cue_operations.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "effects/builtin/register_builtin_effects.hpp"
#include "engine/render_queue.hpp"
#include "operations/builtin_effect_definition.hpp"
#include "support/recording_shell.hpp"
#include "support/services_with_render.hpp"

namespace engine = glowmere::engine;
namespace operations = glowmere::operations;
namespace project = glowmere::project;
using operations::ErrorKind;

namespace {

// Builds a look with one slot per effect name. The names are not checked here, nor when the list
// is set, so an unknown one fails only when the cue is fired.
project::Cue look(std::string number, std::string label, std::vector<std::string> effects) {
    project::Cue cue{std::move(number), std::move(label), {}};
    cue.action.kind = project::CueAction::Kind::Look;
    for (auto& effect : effects)
        cue.action.slots.push_back({operations::builtin_effect_definition(effect), {}, std::vector<std::string>{"f1"}});
    return cue;
}

project::Cue show(std::string number, std::string label) {
    project::Cue cue{std::move(number), std::move(label), {}};
    cue.action.kind = project::CueAction::Kind::Show;
    cue.action.sequence.id = "seq";
    cue.action.sequence.duration_ms = 1000;
    return cue;
}

// Services with the built-in effects registered and four cues, each there for a case: a labelled
// look, a show without a label, a look whose label is another cue's number, and a look with an
// effect that cannot be made.
struct Rig {
    explicit Rig(bool render_loop = true, std::size_t capacity = 16) {
        operations::ServicesInit init;
        // Has to happen before make_services, which takes init over.
        glowmere::effects::register_builtin_effects(init.effect_registry);
        receiver = glowmere::testing::attach_render_queue(init, render_loop, capacity);
        init.events = shell;
        services = operations::make_services(std::move(init));
        // "7" is labelled like the number of another cue: numbers are matched first.
        EXPECT_TRUE(operations::set_cues(*services, {look("1", "Intro", {"feuer", "regenbogen"}), show("2", ""),
                                                     look("7", "1", {}), look("3", "", {"no-such-effect"})})
                        .ok());
    }
    // The kinds of message sent so far, in order.
    std::vector<std::string> sent() {
        // Reading empties the queue, so a second call gives just what was sent since the first.
        // The loop ends at the first answer without a message.
        std::vector<std::string> kinds;
        while (auto message = engine::try_recv_render_command(*receiver).message) {
            // Cut to four characters so that the number after "cue-" does not matter: "cue-7"
            // becomes "start cue-".
            if (auto* start = std::get_if<engine::StartEffect>(&*message))
                kinds.push_back("start " + start->slot_id.substr(0, 4));
            else if (std::holds_alternative<engine::StopEffect>(*message)) kinds.push_back("stop");
            else if (std::holds_alternative<engine::SetSequence>(*message)) kinds.push_back("sequence");
            else if (std::holds_alternative<engine::SetSequencePosition>(*message)) kinds.push_back("position");
            else if (std::holds_alternative<engine::PlaySequence>(*message)) kinds.push_back("play");
            else kinds.push_back("other");
        }
        return kinds;
    }

    std::shared_ptr<glowmere::testing::RecordingShell> shell = std::make_shared<glowmere::testing::RecordingShell>();
    std::optional<engine::RenderReceiver> receiver;
    std::shared_ptr<operations::Services> services;
};

}  // namespace

TEST(TriggerCue, ALookClearsTheSlotsAndStartsItsSnapshotsUnannounced) {
    Rig rig;
    // No cue has this number, so it is found by its label.
    auto fired = operations::trigger_cue(*rig.services, "Intro");
    ASSERT_TRUE(fired.ok());
    EXPECT_EQ(*fired, "Intro");
    // The stop has to come before the starts, or it would clear the slots just filled.
    EXPECT_EQ(rig.sent(), (std::vector<std::string>{"stop", "start cue-", "start cue-"}));
    const auto events = rig.shell->events();
    ASSERT_EQ(events.size(), 1u);  // no effekt-gestoppt, no effekt-gestartet
    EXPECT_EQ(events[0].name, "cue-triggered");
    // Compared as text, so the order of the members counts too.
    EXPECT_EQ(events[0].payload_json, R"({"kind":"look","label":"Intro","number":"1"})");
    EXPECT_EQ(*operations::active_cue(*rig.services), (operations::ActiveCue{"1", "Intro", "look"}));
}

TEST(TriggerCue, AShowLoadsRewindsAndPlaysAndAnEmptyLabelAnswersTheNumber) {
    Rig rig;
    auto fired = operations::trigger_cue(*rig.services, "2");
    ASSERT_TRUE(fired.ok());
    // The answer falls back to the number, but the payload below still carries the empty label.
    EXPECT_EQ(*fired, "2");
    EXPECT_EQ(rig.sent(), (std::vector<std::string>{"sequence", "position", "play"}));
    ASSERT_EQ(rig.shell->events().size(), 1u);
    EXPECT_EQ(rig.shell->events()[0].payload_json, R"({"kind":"show","label":"","number":"2"})");
}

TEST(TriggerCue, ANumberIsMatchedBeforeALabel) {
    Rig rig;
    // "1" is both the number of the cue labelled "Intro" and the label of cue 7. The answer shows
    // which of them was fired.
    auto fired = operations::trigger_cue(*rig.services, "1");
    ASSERT_TRUE(fired.ok());
    EXPECT_EQ(*fired, "Intro");
}

TEST(TriggerCue, FailuresRecordAndAnnounceNothing) {
    struct Case {
        const char* id;
        bool render_loop;
        std::size_t capacity;
        ErrorKind kind;
        const char* detail;
    };
    // Cues 2 and 3 have empty labels, so the empty id would find one of them if such labels
    // counted. In the last row the show's sequence and position fill the two places, and its third
    // message, the play, is refused.
    const Case cases[] = {
        {"nine", true, 16, ErrorKind::CueNotFound, "nine"},
        {"", true, 16, ErrorKind::CueNotFound, ""},  // an empty label matches nothing
        {"1", false, 16, ErrorKind::RenderLoopMissing, ""},
        {"2", true, 2, ErrorKind::QueueFull, ""},  // the play finds no room
    };
    for (const auto& c : cases) {
        // Each row gets a rig of its own, as the render loop and the capacity are fixed when it is
        // made.
        Rig rig(c.render_loop, c.capacity);
        auto fired = operations::trigger_cue(*rig.services, c.id);
        ASSERT_FALSE(fired.ok()) << c.id;
        EXPECT_EQ(fired.error(), operations::operation_error(c.kind, c.detail)) << c.id;
        EXPECT_TRUE(rig.shell->events().empty()) << c.id;
        // For the show this holds although two of its messages had already gone out: a cue counts
        // as fired once its last message is taken.
        EXPECT_FALSE(operations::active_cue(*rig.services)->has_value()) << c.id;
    }
    // A look whose effect cannot be made: the clearing stop stays sent.
    Rig rig;
    // The stop goes out before the effect is made, so the failure comes too late to keep the old
    // slots.
    auto fired = operations::trigger_cue(*rig.services, "3");
    ASSERT_FALSE(fired.ok());
    EXPECT_EQ(fired.error().kind, ErrorKind::EffectFailed);
    EXPECT_EQ(rig.sent(), (std::vector<std::string>{"stop"}));
    EXPECT_TRUE(rig.shell->events().empty());
}

TEST(TriggerCue, APoisonedStateIsReported) {
    Rig rig;
    try {
        // The exception destroys the guard while it unwinds, which poisons the state. Afterwards
        // even setting a new list is refused, so replacing the cues does not clear the poison.
        auto guard = rig.services->cues->lock();
        throw std::runtime_error("failed while holding the cues");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(operations::trigger_cue(*rig.services, "1").error().kind, ErrorKind::StatePoisoned);
    EXPECT_EQ(operations::cue_list(*rig.services).error().kind, ErrorKind::StatePoisoned);
    EXPECT_EQ(operations::set_cues(*rig.services, {}).error().kind, ErrorKind::StatePoisoned);
    EXPECT_TRUE(rig.shell->events().empty());
}
