/*
 * Feeds decoded OSC packets straight into the dispatcher, without a socket, and reads the outcome
 * from two places: the calls recorded by a fake remote control and the records caught by a log
 * capture. The tables pin down which address and argument lead to which action, and how an
 * argument turns into milliseconds. The remaining tests cover the order inside bundles and which
 * failures reach the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control/fake_remote_control.hpp"
#include "control/osc_dispatch.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

using namespace glowmere;
using namespace glowmere::control;
using namespace glowmere::protocol;

namespace {

OscPacket message(std::string_view address, std::vector<OscArgument> arguments = {}) {
    return OscMessage{address, std::move(arguments)};
}

// Each packet gets a fresh fake, so no call leaks from one case into the next. The second cue has
// an empty number on purpose: it lets "/glowmere/cue//go" find a cue and be recorded as "cue "
// with nothing after the space.
std::vector<std::string> calls_for(const OscPacket& packet) {
    glowmere::testing::FakeRemoteControl fake;
    fake.cues = {{"7", "", "look"}, {"", "empty number", "look"}};
    dispatch_osc_packet(fake, packet);
    return fake.calls();
}

using Calls = std::vector<std::string>;

}  // namespace

TEST(OscDispatch, AddressesBecomeActions) {
    // An empty call list means the packet was ignored. Brightness takes 32-bit and 64-bit
    // integers, floats and doubles, and ends up as a float: 1e39 lies beyond the float range of
    // about 3.4e38 and so arrives as inf. Positions are converted before the call, so -500 becomes
    // 0 and 1234.9 becomes 1234.
    struct Case {
        OscPacket packet;
        Calls calls;
    } cases[] = {
        {message("/glowmere/brightness", {std::int32_t{1}}), {"brightness 1.000000"}},
        {message("/glowmere/brightness", {0.25}), {"brightness 0.250000"}},
        {message("/glowmere/brightness", {2.0f}), {"brightness 2.000000"}},  // the action clamps
        {message("/glowmere/brightness", {std::int64_t{0}}), {"brightness 0.000000"}},
        // Passed on as they are: the action's one clamp decides (NaN 0, +inf 1).
        {message("/glowmere/brightness", {std::numeric_limits<float>::quiet_NaN()}), {"brightness nan"}},
        {message("/glowmere/brightness", {std::numeric_limits<double>::infinity()}), {"brightness inf"}},
        {message("/glowmere/brightness", {1e39}), {"brightness inf"}},
        {message("/glowmere/brightness", {-1e39}), {"brightness -inf"}},
        {message("/glowmere/brightness", {OscString{"x"}}), {}},
        {message("/glowmere/brightness"), {}},
        {message("/glowmere/brightness", {OscString{"x"}, 0.5f}), {}},  // only the first argument counts
        {message("/glowmere/playback/play"), {"play"}},
        {message("//glowmere/playback/play"), {"play"}},  // every leading slash is removed
        {message("/glowmere/playback/play/"), {}},        // four segments, the last one empty
        {message("/glowmere/playback/pause", {std::int32_t{3}}), {"pause"}},
        {message("/glowmere/playback/stop"), {"stop"}},
        {message("/glowmere/playback/position", {std::int32_t{-500}}), {"position 0"}},
        {message("/glowmere/playback/position", {1234.9f}), {"position 1234"}},
        {message("/glowmere/playback/position"), {}},
        {message("/glowmere/playback/rewind"), {}},
        {message("/glowmere//brightness", {1.0f}), {}},  // three segments
        {message("/Glowmere/playback/play"), {}},
        {message("/glowmere/cue/7/go"), {"cue 7"}},
        {message("/glowmere/cue//go"), {"cue "}},
        {message("/glowmere/cue/7/stop"), {}},
        {message("/other/brightness", {1.0f}), {}},
    };
    for (const auto& c : cases) {
        // Every packet in the table is a single message; std::get would throw on a bundle.
        const auto& m = std::get<OscMessage>(c.packet);
        EXPECT_EQ(calls_for(c.packet), c.calls) << m.address;
    }
}

// A tag of 1 means "immediately" in OSC and the all-ones tag lies at the far end of the time
// range, yet both bundles run at once. The nested bundle is worked through at its own place in the
// list, so its cue comes after the two playback calls.
TEST(OscDispatch, BundlesRunInOrderWhateverTheTimeTag) {
    OscBundle inner{OscTimeTag{1}, {message("/glowmere/cue/7/go")}};
    OscBundle bundle{OscTimeTag{0xFFFFFFFFFFFFFFFFull},
                     {message("/glowmere/playback/position", {std::int32_t{1000}}), message("/glowmere/playback/play"),
                      OscPacket(inner)}};
    EXPECT_EQ(calls_for(bundle), (Calls{"position 1000", "play", "cue 7"}));
}

// Fractions are cut, not rounded (99.999 gives 99), negative values and NaN give 0, and anything
// too large gives the highest 64-bit value. The double 18446744073709551616.0 is 2^64, one more
// than that highest value, so it tests the exact edge where a plain cast would be undefined. Text,
// booleans and time tags give no value at all, which differs from giving 0.
TEST(OscArgToMs, Table) {
    struct Case {
        std::optional<OscArgument> argument;
        std::optional<std::uint64_t> ms;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {std::int32_t{1500}, 1500},
        {std::int32_t{-1}, 0},
        {std::int64_t{5'000'000'000}, 5'000'000'000ull},
        {std::int64_t{-5}, 0},
        {1234.9f, 1234},
        {-0.5f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e30, std::numeric_limits<std::uint64_t>::max()},
        {18446744073709551616.0, std::numeric_limits<std::uint64_t>::max()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<std::uint64_t>::max()},
        {99.999, 99},
        {OscString{"5"}, std::nullopt},
        {true, std::nullopt},
        {OscTimeTag{5}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A null pointer stands for a message without arguments. Otherwise the pointer refers into
        // the table entry, which outlives the call.
        const OscArgument* first = c.argument ? &*c.argument : nullptr;
        EXPECT_EQ(osc_arg_to_ms(first), c.ms);
    }
}

TEST(OscDispatch, CueFailuresAreLoggedWithControlCharactersEscaped) {
    log::ScopedCapture capture;
    // The sink belongs to `capture`, so the shared pointer gets a deleter that does nothing; a
    // normal one would delete an object it does not own. The Debug level is needed because the
    // unhandled address is logged at that level.
    log::install_sink(std::shared_ptr<log::Sink>(&capture.sink(), [](log::Sink*) {}), log::Level::Debug, true);
    // No cues are set here, so even the empty number fails, unlike in calls_for.
    glowmere::testing::FakeRemoteControl fake;
    dispatch_osc_packet(fake, message("/glowmere/cue/\x1b[31mX\n/go"));
    dispatch_osc_packet(fake, message("/glowmere/cue//go"));
    dispatch_osc_packet(fake, message("/glowmere/nothing\r"));
    const auto records = capture.sink().records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].level, log::Level::Warn);
    EXPECT_EQ(records[0].target, "osc");
    // The cue number appears twice, once from the dispatcher's text and once inside the action's
    // error, and both must be escaped. ESC becomes \x1b and the line feed \x0a, so the record
    // stays on one line.
    EXPECT_EQ(records[0].message, "OSC cue '\\x1b[31mX\\x0a' failed: Cue '\\x1b[31mX\\x0a' not found");
    EXPECT_EQ(records[1].message, "OSC cue '' failed: Cue '' not found");
    EXPECT_EQ(records[2].level, log::Level::Debug);
    EXPECT_EQ(records[2].message, "OSC unhandled address: /glowmere/nothing\\x0d");
}

TEST(OscDispatch, OtherActionErrorsAreDroppedSilently) {
    log::ScopedCapture capture;
    glowmere::testing::FakeRemoteControl fake;
    // The fake still records a call that it answers with this error, which proves below that the
    // actions were reached and only their errors were dropped.
    fake.send_error = "Render loop not started";
    dispatch_osc_packet(fake, message("/glowmere/playback/stop"));
    dispatch_osc_packet(fake, message("/glowmere/brightness", {0.5f}));
    EXPECT_TRUE(capture.sink().records().empty());
    EXPECT_EQ(fake.calls(), (Calls{"stop", "brightness 0.500000"}));
}
