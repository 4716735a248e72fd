// The OSC server of the real program, driven with oscsend (and, for bundles
// and broken datagrams, with bytes written out by hand).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "commands/e2e/e2e_support.hpp"
#include "control/e2e/control_e2e_support.hpp"
#include "support/loopback_datagrams.hpp"
#include "support/show_fixtures.hpp"

using namespace glowmere::test;
using json = nlohmann::json;
using namespace std::string_literals;

namespace {

// Runs one program per test with its OSC and REST servers up. OSC gives no answer to a sender, so
// the tests send a message and then look for its effect in the program's events, its log or the
// REST status. Messages that should have no effect are followed by settle(), whose marker shows
// that they have been handled.
class OscThroughTheProgram : public ::testing::Test {
protected:
    // Both servers must be listening before a test begins: a datagram sent to a port not yet bound
    // is simply lost, and status() needs REST. A failed assertion here keeps the test body from
    // running.
    void SetUp() override {
        process = std::make_unique<BridgeProcess>(settings.options());
        ASSERT_TRUE(
            log_shows(*process, "OSC control server listening on 127.0.0.1:" + std::to_string(settings.osc_port)))
            << process->read_app_log();
        ASSERT_TRUE(log_shows(*process, "REST control API started"));
    }
    void send(std::vector<std::string> message) { oscsend(settings.osc_port, std::move(message)); }
    // The brightness as the program announces it after an OSC message.
    std::optional<json> brightness_after(std::vector<std::string> message) {
        send(std::move(message));
        return wait_for_event(*process, "master-brightness");
    }
    json status() { return json::parse(curl("GET", settings.base() + "/api/status").body); }
    // Sends a marker brightness and waits for it: everything sent before has been handled.
    void settle(const std::string& marker) {
        send({"/glowmere/brightness", "f", marker});
        ASSERT_TRUE(wait_for_event(*process, "master-brightness", [&](const json& v) {
            return std::abs(v.get<double>() - std::stod(marker)) < 1e-6;
        }));
    }

    // Declared before the process, so it is built first and destroyed after it.
    RemoteSettings settings;
    std::unique_ptr<BridgeProcess> process;
};

}  // namespace

TEST_F(OscThroughTheProgram, BrightnessFromEveryNumberKind) {
    struct Case {
        std::vector<std::string> message;
        double value;
    } cases[] = {
        {{"/glowmere/brightness", "i", "1"}, 1.0},
        {{"/glowmere/brightness", "d", "0.25"}, 0.25},
        {{"/glowmere/brightness", "f", "2.0"}, 1.0},
        {{"/glowmere/brightness", "f", "-3"}, 0.0},
        {{"/glowmere/brightness", "h", "0"}, 0.0},
        {{"/glowmere/brightness", "f", "0.5", "s", "ignored"}, 0.5},
        // Infinities and magnitudes beyond the float range: +∞ is full brightness, −∞ none.
        {{"/glowmere/brightness", "f", "+inf"}, 1.0},
        {{"/glowmere/brightness", "f", "-inf"}, 0.0},
        {{"/glowmere/brightness", "d", "1e39"}, 1.0},
        {{"/glowmere/brightness", "d", "-1e39"}, 0.0},
        {{"/glowmere/brightness", "d", "1e39"}, 1.0},
        {{"/glowmere/brightness", "f", "nan"}, 0.0},
    };
    // Each announcement is awaited before the next message goes out, so every event belongs to its
    // own case. An unchanged value is announced too: "-3" gives 0 and the "h" 0 after it must give
    // 0 again. The second 1e39 lifts the brightness to 1, so the 0 for nan is a real change.
    for (const auto& c : cases) {
        auto announced = brightness_after(c.message);
        ASSERT_TRUE(announced) << c.message[2];
        EXPECT_DOUBLE_EQ(announced->get<double>(), c.value) << c.message[2];
    }
    // A text argument, or none, changes nothing.
    send({"/glowmere/brightness", "s", "x"});
    send({"/glowmere/brightness"});
    settle("0.75");
    EXPECT_EQ(curl("GET", settings.base() + "/api/brightness").body, R"({"value":0.75})");
}

TEST_F(OscThroughTheProgram, TransportSeekAndPathRules) {
    ASSERT_EQ(process->call("set_sequence", {{"sequenceJson", one_minute_sequence("show")}})["ok"], nullptr);
    send({"/glowmere/playback/play/"});  // trailing slash: four segments, not handled
    send({"/glowmere//playback/play"});  // inner empty segment: not handled
    // An ignored message leaves no event to wait for. Without the marker, "Stopped" could be read
    // before the two play messages had even been handled.
    settle("0.5");
    EXPECT_EQ(status()["state"], "Stopped");

    send({"//glowmere/playback/play"});  // leading slashes are all removed
    ASSERT_TRUE(wait_for_event(*process, "sequence-state", [](const json& s) { return s["state"] == "Running"; }));
    // The seeks below compare exact positions, which works because a paused sequence stands still;
    // a running one would move on from 1234.
    send({"/glowmere/playback/pause"});
    ASSERT_TRUE(wait_for_event(*process, "sequence-state", [](const json& s) { return s["state"] == "Paused"; }));

    send({"/glowmere/playback/position", "f", "1234.9"});  // the fraction is cut off
    ASSERT_TRUE(wait_for_event(*process, "sequence-state", [](const json& s) { return s["position_ms"] == 1234; }));
    send({"/glowmere/playback/position", "i", "-500"});  // negative: 0
    ASSERT_TRUE(wait_for_event(*process, "sequence-state", [](const json& s) { return s["position_ms"] == 0; }));
    send({"/glowmere/playback/position", "d", "2500.5"});
    ASSERT_TRUE(wait_for_event(*process, "sequence-state", [](const json& s) { return s["position_ms"] == 2500; }));

    send({"/glowmere/playback/stop"});
    ASSERT_TRUE(wait_for_event(*process, "sequence-state",
                               [](const json& s) { return s["state"] == "Stopped" && s["position_ms"] == 0; }));
}

TEST_F(OscThroughTheProgram, BundlesRunInOrderWhateverTheTimeTag) {
    ASSERT_EQ(process->call("set_sequence", {{"sequenceJson", one_minute_sequence("show")}})["ok"], nullptr);
    // The s suffix keeps the NUL bytes inside the literals; a plain C string would end at the
    // first. The address has 27 characters and one NUL, 28 bytes, then 4 for the type tag and 4
    // for the big-endian 0x0BB8, which is 3000.
    const std::string position =
        "/glowmere/playback/position\0"s + ",i\0\0"s + "\x00\x00\x0B\xB8"s;  // 3000 ms, 36 bytes
    const std::string play = "/glowmere/playback/play\0"s;                   // 24 bytes
    // A time tag far in the future: the messages still run at once, in order.
    const std::string bundle = "#bundle\0"s + "\xFF\xFF\xFF\xFF\x00\x00\x00\x00"s + "\x00\x00\x00\x24"s + position +
                               "\x00\x00\x00\x18"s + play;
    send_datagram(settings.osc_port, bundle);
    auto running = wait_for_event(*process, "sequence-state", [](const json& s) { return s["state"] == "Running"; });
    ASSERT_TRUE(running);
    // Playback may have moved on a little by the time of the event, hence "at least". Had play run
    // before the seek, the Running event would carry a position near 0.
    EXPECT_GE((*running)["position_ms"].get<std::uint64_t>(), 3000u);
}

TEST_F(OscThroughTheProgram, NestedBundlesRunTheirMessagesInTheOrderWritten) {
    // Three brightness messages of 32 bytes each: the address padded to 24, ",f" padded to 4, the float.
    auto brightness = [](const std::string& value_bytes) {
        // The address is 20 characters long, already a multiple of 4, but OSC strings need at
        // least one NUL, so four are added.
        return "/glowmere/brightness\0\0\0\0"s + ",f\0\0"s + value_bytes;  // 32 bytes
    };
    const std::string quarter = brightness("\x3E\x80\x00\x00"s);         // 0.25
    const std::string three_quarters = brightness("\x3F\x40\x00\x00"s);  // 0.75
    const std::string half = brightness("\x3F\x00\x00\x00"s);            // 0.5
    const std::string size32 = "\x00\x00\x00\x20"s;
    // The inner bundle's time tag lies far in the future, the outer one's is "now" (1).
    const std::string inner = "#bundle\0"s + "\xFF\xFF\xFF\xFF\x00\x00\x00\x00"s + size32 + three_quarters;  // 52 bytes
    // Each element follows its own size: 32 for a message and 0x34, which is 52, for the inner
    // bundle (8 for its name, 8 for the time tag, 4 for a size, 32 for the message).
    const std::string outer = "#bundle\0"s + "\x00\x00\x00\x00\x00\x00\x00\x01"s + size32 + quarter +
                              "\x00\x00\x00\x34"s + inner + size32 + half;
    send_datagram(settings.osc_port, outer);
    std::vector<double> announced;
    for (int i = 0; i < 3; ++i) {
        // Any brightness event is taken, without a condition on its value, so the list records the
        // order in which the messages ran. The inner 0.75 must come between its neighbours despite
        // its later time tag.
        auto value = wait_for_event(*process, "master-brightness");
        ASSERT_TRUE(value) << i;
        announced.push_back(value->get<double>());
    }
    EXPECT_EQ(announced, (std::vector<double>{0.25, 0.75, 0.5}));
    EXPECT_EQ(curl("GET", settings.base() + "/api/brightness").body, R"({"value":0.5})");
}

TEST_F(OscThroughTheProgram, CuesFireAndFailuresAreLogged) {
    ASSERT_EQ(process->call("set_cues", {{"cuesJson", fmt::format("[{}]", show_cue("7", "Seven"))}})["ok"], nullptr);
    send({"/glowmere/cue/7/go"});
    std::string raw;
    ASSERT_TRUE(wait_for_event(*process, "cue-triggered", {}, &raw));
    EXPECT_EQ(raw, R"({"event":"cue-triggered","payload":{"kind":"show","label":"Seven","number":"7"}})");
    EXPECT_EQ(status()["active_cue"]["number"], "7");

    send({"/glowmere/cue/8/go"});
    EXPECT_TRUE(log_shows(*process, "[WARN] [osc] OSC cue '8' failed: Cue '8' not found"));
    // The empty segment counts as an empty cue number here, so the message is handled and refused,
    // unlike the playback path with an empty segment, which is ignored.
    send({"/glowmere/cue//go"});
    EXPECT_TRUE(log_shows(*process, "[WARN] [osc] OSC cue '' failed: Cue '' not found"));
}

TEST_F(OscThroughTheProgram, BrokenDatagramsAreLoggedAndServingGoesOn) {
    send_datagram(settings.osc_port, "not osc");
    EXPECT_TRUE(log_shows(*process, "[WARN] [osc] OSC decode error: string without terminating NUL at byte 0"));
    // 2000 bytes are cut to 1536: the text argument loses its end.
    send_datagram(settings.osc_port,
                  "/glowmere/brightness\0\0\0\0"s + ",s\0\0"s + std::string(1968, 'x') + "\0\0\0\0"s);
    EXPECT_TRUE(log_shows(*process, "OSC decode error: string without terminating NUL at byte 28"));
    // A valid message still gets through after the two broken ones.
    settle("0.25");
}

TEST(OscSettings, TakenPortIsLoggedAndTheProgramRunsOn) {
    RemoteSettings settings;
    // Both programs share these settings, so with REST off the OSC port is what they compete for.
    settings.rest = false;
    BridgeProcess first(settings.options());
    // The first program must hold the port before the second starts, or the second could win it.
    ASSERT_TRUE(log_shows(first, "OSC control server listening on 127.0.0.1:" + std::to_string(settings.osc_port)));
    BridgeProcess second(settings.options());
    EXPECT_TRUE(log_shows(second, "[ERROR] [osc] OSC control server failed to bind 127.0.0.1:" +
                                      std::to_string(settings.osc_port) + ": Address already in use"));
    // An answered call and a clean exit show that the failed bind cost only the OSC server.
    EXPECT_TRUE(second.call("get_active_effects").contains("ok"));
    EXPECT_EQ(second.close_and_wait(), 0);
}
