/*
 * Checks LiveSlots from two sides: which slots survive a start, stop or target change, and what
 * those slots draw into a shared pixel buffer. The bookkeeping tests need only the slots
 * themselves and read the result back through active_effects. The render tests share the
 * LiveSlotRender fixture, which lays three light fixtures over eight pixels and hands the same
 * frame, buffer and recording shell to each render call. Effects are test doubles, and a shared
 * probe lets a test look at the calls an effect received, or at its release, after ownership has
 * moved into the slots.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/live_slots.hpp"
#include "support/log_capture.hpp"
#include "support/recording_shell.hpp"
#include "test_effect.hpp"
#include "util/log.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using effects::LinRgba;

namespace {

// A null instance is replaced by a default TestEffect, so tests about slot bookkeeping can leave
// it out. The effect id is fixed to "regenbogen", which StopUpdateAndSetParameter expects to read
// back.
StartEffect start(std::string id, std::optional<FixtureIds> targets, effects::EffectInstancePtr instance = nullptr) {
    if (!instance) instance = std::make_unique<engine_test::TestEffect>();
    return StartEffect{std::move(id), "regenbogen", std::move(targets), std::move(instance), {}, {}};
}

// The ids are sorted so that the expectations don't depend on the order in which active_effects
// lists the slots.
std::vector<std::string> slot_ids(const LiveSlots& slots) {
    std::vector<std::string> ids;
    for (const auto& info : slots.active_effects()) ids.push_back(info.slot_id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Start and count are in pixels of the shared buffer, not in DMX channels.
FixtureSlice slice(std::string id, std::size_t start, std::size_t count) {
    FixtureSlice s;
    s.fixture_id = std::move(id);
    s.mapper = create_fixture_mapper(engine::LedType::RGB, 0);
    s.pixel_start = start;
    s.pixel_count = count;
    return s;
}

}  // namespace

// A start pushes out slots that have no targets as well as slots that share at least one fixture
// with it. A start without targets pushes out all others.
TEST(LiveSlots, StartReplacesSlotsWithoutTargetsOrSharingAFixture) {
    LiveSlots slots;
    platform::TimePoint now{};
    slots.start(start("A", std::nullopt), now);
    slots.start(start("B", FixtureIds{"F1", "F2"}), now);
    slots.start(start("C", FixtureIds{"F3"}), now);
    EXPECT_EQ(slot_ids(slots), (std::vector<std::string>{"B", "C"}));  // A had no targets

    slots.start(start("A", std::nullopt), now);
    EXPECT_EQ(slot_ids(slots), (std::vector<std::string>{"A"}));

    slots.start(start("B", FixtureIds{"F1", "F2"}), now);
    slots.start(start("C", FixtureIds{"F3"}), now);
    // D shares only F2 with B, but one common fixture is enough to remove B as a whole. C holds F3
    // and stays.
    slots.start(start("D", FixtureIds{"F2"}), now);
    EXPECT_EQ(slot_ids(slots), (std::vector<std::string>{"C", "D"}));
    slots.start(start("E", std::nullopt), now);
    EXPECT_EQ(slot_ids(slots), (std::vector<std::string>{"E"}));
}

// An empty list is not the same as no list. C names no fixture, so it overlaps with nothing and B
// survives, while A still goes because it had no targets.
TEST(LiveSlots, EmptyTargetListRemovesOnlyUntargetedSlots) {
    LiveSlots slots;
    platform::TimePoint now{};
    slots.start(start("A", std::nullopt), now);
    slots.start(start("B", FixtureIds{"F1"}), now);
    slots.start(start("C", FixtureIds{}), now);
    EXPECT_EQ(slot_ids(slots), (std::vector<std::string>{"B", "C"}));
}

TEST(LiveSlots, SameIdReplacesAndReleasesTheOldInstance) {
    LiveSlots slots;
    auto probe = std::make_shared<engine_test::EffectProbe>();
    slots.start(start("A", FixtureIds{"F1"},
                      std::make_unique<engine_test::TestEffect>(engine_test::TestEffect::RenderFn{}, probe)),
                {});
    // F9 doesn't overlap with F1, so only the equal id can have removed the first slot. The probe
    // is shared with the test and can still be read after the effect is gone.
    slots.start(start("A", FixtureIds{"F9"}), {});
    EXPECT_EQ(probe->released.load(), 1);
    EXPECT_EQ(slots.size(), 1u);
}

TEST(LiveSlots, StopUpdateAndSetParameter) {
    LiveSlots slots;
    slots.start(start("A", FixtureIds{"F1"}), {});
    slots.start(start("B", FixtureIds{"F2"}), {});

    // The new list replaces the old one, and a fixture name that nothing here defines is still
    // accepted and reported back.
    slots.update_targets({"A", FixtureIds{"gone"}});
    // Updates for an unknown slot id must neither throw nor create a slot; the size check further
    // down would show a third one.
    slots.update_targets({"unknown", std::nullopt});
    slots.set_parameter({"A", "nicht_bekannt", effects::ParameterValue{2.5}});
    slots.set_parameter({"unknown", "x", effects::ParameterValue{true}});

    auto infos = slots.active_effects();
    auto a = std::find_if(infos.begin(), infos.end(), [](const auto& i) { return i.slot_id == "A"; });
    // Has to be an ASSERT, because the next lines dereference the iterator.
    ASSERT_NE(a, infos.end());
    EXPECT_EQ(a->effect_id, "regenbogen");
    EXPECT_EQ(a->target_fixture_ids, (FixtureIds{"gone"}));
    EXPECT_EQ(a->parameter.at("nicht_bekannt"), effects::ParameterValue{2.5});
    auto b = std::find_if(infos.begin(), infos.end(), [](const auto& i) { return i.slot_id == "B"; });
    // A parameter set on A must not leak into B, whose map has been empty since its start.
    EXPECT_TRUE(b->parameter.empty());

    slots.stop(std::string("nope"));
    EXPECT_EQ(slots.size(), 2u);
    slots.stop(std::string("A"));
    EXPECT_EQ(slot_ids(slots), (std::vector<std::string>{"B"}));
    // No id means stop everything, whereas an unknown id, as above, stops nothing.
    slots.stop(std::nullopt);
    EXPECT_TRUE(slots.empty());
}

TEST(LiveSlots, StopAllEmitsOneEventPerSlot) {
    glowmere::testing::RecordingShell shell;
    LiveSlots slots;
    // With no slots running there is nothing to report, so the shell must stay without events.
    slots.stop_all_slots(shell);
    EXPECT_TRUE(shell.events().empty());
    slots.start(start("A", FixtureIds{"F1"}), {});
    slots.start(start("B", FixtureIds{"F2"}), {});
    slots.stop_all_slots(shell);
    EXPECT_TRUE(slots.empty());
    std::vector<std::string> payloads;
    for (const auto& e : shell.events_named("effekt-gestoppt")) payloads.push_back(e.payload_json);
    std::sort(payloads.begin(), payloads.end());
    EXPECT_EQ(payloads, (std::vector<std::string>{R"({"slot_id":"A"})", R"({"slot_id":"B"})"}));
}

// Pixel layout: F1 covers 0 to 2 and F2 covers 3 and 4 in universe 1, F3 covers 5 to 7 in universe
// 2. The frame points to the index member, so both live as long as the test.
class LiveSlotRender : public ::testing::Test {
protected:
    void SetUp() override {
        PlannedArtNetUniverse u1;
        u1.target = "127.0.0.1:6454";
        u1.universe = 1;
        u1.slices.push_back(slice("F1", 0, 3));
        u1.slices.push_back(slice("F2", 3, 2));
        PlannedArtNetUniverse u2;
        u2.target = "127.0.0.1:6454";
        u2.universe = 2;
        u2.slices.push_back(slice("F3", 5, 3));
        artnet.push_back(std::move(u1));
        artnet.push_back(std::move(u2));
        // The nines differ from a blank pixel, so a test that finds kBlankPixel knows that render
        // overwrote the old content.
        pixels.assign(8, LinRgba{9, 9, 9, 9, 9, 9});
        index = FixtureIndex(artnet, nullptr);
        frame.fixtures = &index;
        frame.led_count = pixels.size();
        frame.now = platform::TimePoint{} + std::chrono::milliseconds(2500);
        frame.delta = 0.016;
    }

    std::vector<PlannedOutput> artnet;
    FixtureIndex index;
    std::vector<LinRgba> pixels;
    LiveSlotFrame frame;
    glowmere::testing::RecordingShell shell;
    LiveSlots slots;
};

TEST_F(LiveSlotRender, TargetedSlotRendersItsRangesConsecutively) {
    // Each LED gets its index in the slot's own numbering as red.
    auto numbered = std::make_unique<engine_test::TestEffect>(
        [](const RenderContext& ctx, const effects::ParameterMap&, std::span<LinRgba> out) {
            // Counting starts at 1 because a red of 0 could not be told from a blank pixel.
            for (std::size_t i = 0; i < ctx.led_count && i < out.size(); ++i) out[i] = {float(i + 1), 0, 0, 1, 0, 0.5f};
        });
    slots.start(start("S", FixtureIds{"F3", "F1"}, std::move(numbered)), platform::TimePoint{});
    slots.render(frame, pixels, shell);

    std::vector<float> reds;
    for (const auto& p : pixels) reds.push_back(p.r);
    // The slot numbers its LEDs in buffer order, not in the order of its target list: F3 is named
    // first, yet F1 gets 1 to 3 and F3 gets 4 to 6. F2 isn't targeted and ends up blank.
    EXPECT_EQ(reds, (std::vector<float>{1, 2, 3, 0, 0, 4, 5, 6}));
    EXPECT_EQ(pixels[3], effects::kBlankPixel);
}

TEST_F(LiveSlotRender, ContextTimeFrameAndAudio) {
    auto probe = std::make_shared<engine_test::EffectProbe>();
    slots.start(
        start("S", std::nullopt, std::make_unique<engine_test::TestEffect>(engine_test::TestEffect::RenderFn{}, probe)),
        platform::TimePoint{} + std::chrono::milliseconds(500));
    // The frame keeps a pointer to this local, so it must outlive both render calls.
    std::optional<audio::AudioLevels> audio = audio::AudioLevels{};
    audio->bass = 0.75f;
    frame.audio = &audio;
    slots.render(frame, pixels, shell);
    EXPECT_EQ(probe->last_context.frame, 0u);
    // Effect time is measured from the slot's start: 2500 ms minus 500 ms gives 2.0 seconds.
    EXPECT_DOUBLE_EQ(probe->last_context.time, 2.0);
    EXPECT_DOUBLE_EQ(probe->last_context.delta, 0.016);
    EXPECT_EQ(probe->last_context.led_count, 8u);
    ASSERT_TRUE(probe->last_context.audio.has_value());
    EXPECT_EQ(probe->last_context.audio->bass, 0.75f);
    slots.render(frame, pixels, shell);
    EXPECT_EQ(probe->last_context.frame, 1u);
}

// If no target resolves to pixels, the effect isn't called, but the slot's frame counter goes on
// and the buffer is still blanked.
TEST_F(LiveSlotRender, UnknownTargetsRenderNothingButFramesStillCount) {
    auto probe = std::make_shared<engine_test::EffectProbe>();
    slots.start(start("S", FixtureIds{"gone"},
                      std::make_unique<engine_test::TestEffect>(engine_test::TestEffect::RenderFn{}, probe)),
                {});
    slots.render(frame, pixels, shell);
    slots.render(frame, pixels, shell);
    EXPECT_EQ(probe->renders.load(), 0);
    EXPECT_EQ(slots.find("S")->frame, 2u);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](const LinRgba& p) { return p == effects::kBlankPixel; }));
}

TEST_F(LiveSlotRender, ScriptErrorEveryFrameAndTheSlotKeepsRunning) {
    auto failing =
        std::make_unique<engine_test::TestEffect>([](const RenderContext&, const effects::ParameterMap&,
                                                     std::span<LinRgba> out) { out[0] = {1, 1, 1, 1, 0, 0.5f}; });
    failing->fail_every_frame("attempt to call a nil value");
    slots.start(start("lua-1", std::nullopt, std::move(failing)), {});
    slots.render(frame, pixels, shell);
    slots.render(frame, pixels, shell);
    auto errors = shell.events_named("script-error");
    // Script errors are reported once per frame, without merging equal messages: two renders give
    // two events.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].payload_json, R"({"slot_id":"lua-1","message":"attempt to call a nil value"})");
    EXPECT_EQ(pixels[0].r, 1.0f);  // what the script wrote stays
    EXPECT_EQ(slots.size(), 1u);
}

TEST_F(LiveSlotRender, ThrowingEffectIsLoggedOnceAndDoesNotStopOthers) {
    log::ScopedCapture capture;
    slots.start(
        start("bad", FixtureIds{"F1"},
              std::make_unique<engine_test::TestEffect>([](const RenderContext&, const effects::ParameterMap&,
                                                           std::span<LinRgba>) { throw std::runtime_error("boom"); })),
        {});
    slots.start(start("good", FixtureIds{"F3"}, engine_test::solid_effect({0, 1, 0, 1, 0, 0.5f})), {});
    slots.render(frame, pixels, shell);
    slots.render(frame, pixels, shell);
    EXPECT_EQ(pixels[5].g, 1.0f);
    // Unlike script errors, an exception is logged a single time, here one record after two
    // renders. The other slot still draws its green into F3, which begins at pixel 5.
    EXPECT_EQ(capture.sink().records().size(), 1u);
    EXPECT_EQ(capture.sink().records()[0].message, "Effect render failed in slot bad: boom");
}
