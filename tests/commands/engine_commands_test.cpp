// The asynchronous engine commands: active slots as JSON, master brightness,
// the messages they send, waiting on a full queue, and their failure texts.

#include <limits>
#include <thread>

#include "command_harness.hpp"

using glowmere::testing::CommandHarness;
using glowmere::testing::CommandReplyView;
using glowmere::testing::StateView;
using namespace glowmere;

namespace {

// Waits (at most 10 s) for the next message, standing in for the render loop.
std::optional<engine::RenderCommand> next_message(CommandHarness& h) {
    // The steady clock keeps the ten seconds right even if the system time is changed during the
    // test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // The receive does not block, so the loop polls every millisecond. A status other than
        // Message, a closed queue included, just leads to another try until the deadline.
        auto got = engine::try_recv_render_command(*h.receiver());
        if (got.status == engine::RecvStatus::Message) return std::move(got.message);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

// Bounds the wait for a started command to ten seconds, so a missing answer is recorded as a
// failure. get() takes the reply out of the future, so each future can be passed here once.
CommandReplyView wait(std::future<CommandReplyView>& f) {
    EXPECT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return f.get();
}

TEST(GetActiveEffects, AnswersTheSlotsTheRenderLoopReports) {
    CommandHarness h;
    // The command runs in the background, because it cannot answer until its query is fulfilled
    // further down; a plain call here would wait for a reply nobody gives.
    auto answer = h.start("get_active_effects", "{}");
    auto message = next_message(h);
    ASSERT_TRUE(message);
    // This refers into the message, which has to stay alive until the reply is set.
    auto& query = std::get<engine::GetActiveEffects>(*message);

    engine::ActiveEffectInfo fire;
    fire.slot_id = "slot-3";
    fire.effect_id = "feuer";
    effects::insert_parameter_value(fire.parameter, "geschwindigkeit", 1.5);
    engine::ActiveEffectInfo solid;
    solid.slot_id = "slot-4";
    solid.effect_id = "volltonfarbe";
    solid.target_fixture_ids = engine::FixtureIds{"a", "b"};
    effects::insert_parameter_value(solid.parameter, "farbe", effects::LinRgba{0.1f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f});
    engine::ActiveEffectInfo odd;
    odd.slot_id = "lua-5";
    odd.effect_id = "x";
    // The list is set but empty, so it must appear as [] and not as the null that the first slot
    // shows.
    odd.target_fixture_ids = engine::FixtureIds{};
    // JSON has no infinity, so this value has to come out as null while its Float key stays.
    effects::insert_parameter_value(odd.parameter, "f", std::numeric_limits<double>::infinity());
    // Fulfilling the promise inside the query is what lets the command finish.
    query.reply.set_value({fire, solid, odd});

    auto r = wait(answer);
    ASSERT_TRUE(r.ok) << r.json;
    // Slots keep the order of the reply and fields their written order. The float 0.1f prints as
    // 0.1, without the extra digits it would gain by being widened to double.
    EXPECT_EQ(
        r.json,
        R"([{"slot_id":"slot-3","effect_id":"feuer","target_fixture_ids":null,"parameter":{"geschwindigkeit":{"Float":1.5}}},)"
        R"({"slot_id":"slot-4","effect_id":"volltonfarbe","target_fixture_ids":["a","b"],"parameter":{"farbe":{"Color":{"r":0.1,"g":1.0,"b":0.0,"a":1.0,"w":0.0,"ct":0.5}}}},)"
        R"({"slot_id":"lua-5","effect_id":"x","target_fixture_ids":[],"parameter":{"f":{"Float":null}}}])");

    // A promise can be fulfilled only once, so the empty answer needs a second query with its own
    // message.
    auto empty = h.start("get_active_effects", "{}");
    std::get<engine::GetActiveEffects>(*next_message(h)).reply.set_value({});
    EXPECT_EQ(wait(empty).json, "[]");
}

TEST(GetActiveEffects, FailureTexts) {
    CommandHarness without(CommandHarness::Options{.render_loop = false});
    // This text has no "ist", unlike the one the effect slot commands use, so the two are not
    // interchangeable.
    EXPECT_EQ(without.call("get_active_effects").text(), "Render-Schleife nicht gestartet");

    CommandHarness h;
    // The render loop drops the query unanswered (it ends with the message queued).
    auto dropped = h.start("get_active_effects", "{}");
    auto message = next_message(h);
    ASSERT_TRUE(message);
    // Destroying the message destroys the promise in it, and the waiting command sees that as a
    // closed channel. The query has to be received first, or there would be nothing to drop.
    message.reset();
    EXPECT_EQ(wait(dropped).text(), "Render-Antwort fehlgeschlagen: channel closed");

    // Here the send itself fails, so the text speaks of the message and not of the answer.
    h.close_queue();
    EXPECT_EQ(h.call("get_active_effects").text(), "Render-Nachricht fehlgeschlagen: channel closed");
    // The queue stays closed, so the lock text shows that the lock comes before the send.
    h.poison_state();
    EXPECT_EQ(h.call("get_active_effects").text(),
              "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside");
}

// Values are clamped to 0 to 1 and not refused: -0.5 is stored as 0, 7 as 1, and 0.25 stays as it
// is. The stored value and the one handed to the render loop must be the same.
TEST(MasterBrightness, ClampedStoredAndHandedOver) {
    CommandHarness h;
    struct Case {
        const char* given;
        float stored;
    };
    for (const Case c : {Case{"-0.5", 0.0f}, Case{"7", 1.0f}, Case{"0.25", 0.25f}}) {
        auto r = h.call("set_master_brightness", std::string(R"({"value":)") + c.given + "}");
        ASSERT_EQ(r.json, "null") << c.given;
        // The value reaches the render loop beside the queue, never in it.
        EXPECT_TRUE(h.take_messages().empty());
        EXPECT_EQ(h.receiver()->latest_master_brightness()->value, c.stored) << c.given;
        h.with_state([&](StateView& s) { EXPECT_EQ(s.master_brightness, c.stored); });
    }
    ASSERT_TRUE(h.call("set_master_brightness", R"({"value":7})").ok);
    EXPECT_EQ(h.call("get_master_brightness").json, "1.0");
    ASSERT_TRUE(h.call("set_master_brightness", R"({"value":0.1})").ok);
    // The value reads back as 0.1, so holding it as a float leaves no rounding digits in the
    // reply.
    EXPECT_EQ(h.call("get_master_brightness").json, "0.1");

    // Without a render loop the value is still stored.
    CommandHarness without(CommandHarness::Options{.render_loop = false});
    // Full brightness is the starting value before anything is set.
    EXPECT_EQ(without.call("get_master_brightness").json, "1.0");
    EXPECT_EQ(without.call("set_master_brightness", R"({"value":0.5})").json, "null");
    EXPECT_EQ(without.call("get_master_brightness").json, "0.5");
}

TEST(EngineSettings, EachCommandSendsItsMessage) {
    CommandHarness h;
    ASSERT_TRUE(h.call("set_dmx_monitor", R"({"index":3})").ok);
    ASSERT_TRUE(h.call("set_dmx_monitor", R"({"index":null})").ok);
    // A missing index and an explicit null both switch to no index.
    ASSERT_TRUE(h.call("set_dmx_monitor").ok);
    ASSERT_TRUE(h.call("subscribe_led_preview", R"({"channel":4})").ok);
    // Unsubscribing has no message type of its own; it sends the same one as subscribing, with the
    // channel unset.
    ASSERT_TRUE(h.call("unsubscribe_led_preview").ok);
    ASSERT_TRUE(h.call("set_preview_interval", R"({"frames":200})").ok);
    ASSERT_TRUE(h.call("set_preview_interval").ok);
    ASSERT_TRUE(h.call("set_target_fps", R"({"fps":1000})").ok);
    auto m = h.take_messages();
    // One message for each call, in call order, which the fixed indices below rely on.
    ASSERT_EQ(m.size(), 8u);
    EXPECT_EQ(std::get<engine::SetDmxMonitor>(m[0]).index, std::optional<std::size_t>(3));
    EXPECT_FALSE(std::get<engine::SetDmxMonitor>(m[1]).index);
    EXPECT_FALSE(std::get<engine::SetDmxMonitor>(m[2]).index);
    EXPECT_EQ(std::get<engine::SetPreviewChannel>(m[3]).channel, std::optional<platform::ChannelId>(4));
    EXPECT_FALSE(std::get<engine::SetPreviewChannel>(m[4]).channel);
    // Values pass unchanged; the render loop limits them.
    EXPECT_EQ(std::get<engine::SetPreviewInterval>(m[5]).frames, std::optional<std::uint8_t>(200));
    EXPECT_FALSE(std::get<engine::SetPreviewInterval>(m[6]).frames);
    EXPECT_EQ(std::get<engine::SetTargetFps>(m[7]).fps, 1000u);

    // Out of range for the argument's type: refused before the body runs.
    EXPECT_FALSE(h.call("set_preview_interval", R"({"frames":300})").ok);
    EXPECT_FALSE(h.call("set_target_fps", R"({"fps":-1})").ok);
    EXPECT_FALSE(h.call("subscribe_led_preview", R"({})").ok);
    EXPECT_TRUE(h.take_messages().empty());
    EXPECT_TRUE(h.events().empty());
}

// Brightness goes past the queue, so with its only place taken the command still answers at once.
// The count of 1 at the end is just the filler.
TEST(MasterBrightness, AFullQueueDoesNotHoldItUp) {
    CommandHarness h(CommandHarness::Options{.queue_capacity = 1});
    h.fill_queue();
    EXPECT_EQ(h.call("set_master_brightness", R"({"value":0.75})").json, "null");
    EXPECT_EQ(h.receiver()->latest_master_brightness()->value, 0.75f);
    EXPECT_EQ(h.call("get_master_brightness").json, "0.75");
    EXPECT_EQ(h.queued(), 1u);
}

TEST(EngineSettings, AFullQueueIsWaitedOutAndAClosedOneFails) {
    CommandHarness h(CommandHarness::Options{.queue_capacity = 1});
    h.fill_queue();
    // Started in the background, since with capacity 1 and the filler inside, this call blocks
    // until there is room.
    auto pending = h.start("set_target_fps", R"({"fps":30})");
    // Not answered while the queue stays full; answered once a message is taken.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // This takes the filler out, which frees the place the pending command waits for. Its own
    // message can only be the next one.
    ASSERT_TRUE(next_message(h));
    EXPECT_EQ(wait(pending).json, "null");
    auto sent = next_message(h);
    ASSERT_TRUE(sent);
    EXPECT_EQ(std::get<engine::SetTargetFps>(*sent).fps, 30u);

    h.close_queue();
    EXPECT_EQ(h.call("set_target_fps", R"({"fps":30})").text(), "channel closed");
    // Brightness does not travel in the queue, but it still reports a closed channel.
    EXPECT_EQ(h.call("set_master_brightness", R"({"value":0.5})").text(), "channel closed");
    EXPECT_EQ(h.call("subscribe_led_preview", R"({"channel":1})").text(), "channel closed");
}

// Settings have nothing to act on without a render loop and answer null, whereas
// get_active_effects answers with an error.
TEST(EngineSettings, WithoutRenderLoopTheyQuietlySucceed) {
    CommandHarness h(CommandHarness::Options{.render_loop = false});
    for (const auto& [name, args] :
         std::vector<std::pair<std::string, std::string>>{{"set_dmx_monitor", R"({"index":0})"},
                                                          {"subscribe_led_preview", R"({"channel":1})"},
                                                          {"unsubscribe_led_preview", "{}"},
                                                          {"set_preview_interval", R"({"frames":2})"},
                                                          {"set_target_fps", R"({"fps":30})"}}) {
        EXPECT_EQ(h.call(name, args).json, "null") << name;
    }
}

// These commands give the lock's own text without the "Mutex-Sperre fehlgeschlagen" lead that
// get_active_effects puts before it.
TEST(EngineSettings, PoisonedLockGivesTheBareLockText) {
    CommandHarness h;
    h.poison_state();
    for (const auto& [name, args] :
         std::vector<std::pair<std::string, std::string>>{{"set_master_brightness", R"({"value":0.5})"},
                                                          {"get_master_brightness", "{}"},
                                                          {"set_dmx_monitor", "{}"},
                                                          {"set_target_fps", R"({"fps":30})"},
                                                          {"unsubscribe_led_preview", "{}"}}) {
        EXPECT_EQ(h.call(name, args).text(), "poisoned lock: another task failed inside") << name;
    }
    // A command that cannot take the lock must not have sent anything.
    EXPECT_EQ(h.queued(), 0u);
}

}  // namespace
