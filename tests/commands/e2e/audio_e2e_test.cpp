// Audio through the real program: PortAudio over ALSA, whose default capture
// device plays a 1 kHz sine through the file plug-in (an .asoundrc in the HOME
// given to the program). The levels show the sine in the mids, the music
// effect lights an Art-Net receiver on 127.0.0.1 while capture runs and goes
// dark once it stops.

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "e2e_support.hpp"
#include "support/alsa_sine_route.hpp"

using namespace glowmere::test;
using glowmere::testing::AlsaSineRoute;
using glowmere::testing::UdpReceiver;
using nlohmann::json;

namespace {

BridgeProcess::Options with_home(const std::filesystem::path& home) {
    BridgeProcess::Options options;
    options.environment["HOME"] = home.string();
    return options;
}

bool any_lit(const Bytes& data) {
    return std::any_of(data.begin(), data.end(), [](std::uint8_t b) { return b != 0; });
}

// Art-Net frames of universe 0 until one satisfies `accept`.
bool universe_zero(UdpReceiver& r, const std::function<bool(const Bytes&)>& accept) {
    return receive_until(r, [&](const Bytes& p) {
        auto f = decode_artdmx(p);
        return f && f->universe == 0 && accept(f->data);
    });
}

bool contains(const json& list, const json& entry) { return std::find(list.begin(), list.end(), entry) != list.end(); }

// The log file holds `line` within 5 s (the threads end on their own schedule).
bool log_shows(const BridgeProcess& p, const std::string& line) {
    for (int i = 0; i < 100; ++i) {
        if (p.read_app_log().find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(AudioThroughTheBridge, SineDrivesLevelsAndTheMusicEffect) {
    AlsaSineRoute route(1000.0f);
    UdpReceiver receiver;
    BridgeProcess p(with_home(route.home()));

    auto devices = p.call("list_audio_devices");
    ASSERT_TRUE(devices["ok"].is_array()) << devices.dump();
    EXPECT_TRUE(contains(devices["ok"], json{{"name", "default"}, {"is_default", true}})) << devices.dump();
    EXPECT_TRUE(contains(devices["ok"], json{{"name", "sineplug"}, {"is_default", false}})) << devices.dump();

    EXPECT_EQ(p.call("get_audio_levels")["ok"], nullptr);
    EXPECT_EQ(p.call("get_audio_gain_info")["ok"], nullptr);
    EXPECT_EQ(p.call("set_audio_gain", {{"gain", 2.0}})["error"], "Audio-Capture nicht aktiv");

    const auto device =
        new_device(p, "add_device", {{"name", "Controller"}, {"ip", "127.0.0.1"}, {"port", receiver.port()}});
    new_fixture(p, device, 0, 100);
    ASSERT_TRUE(p.call("apply_device_config")["ok"].is_string());
    ASSERT_TRUE(p.call("start_effect", {{"effectId", "licht_zur_musik"}})["ok"].is_string());
    // Without audio the effect is dark.
    EXPECT_TRUE(universe_zero(receiver, [](const Bytes& d) { return !any_lit(d); }));

    auto started = p.call("start_audio_capture");
    ASSERT_EQ(started, (json{{"id", started["id"]}, {"ok", nullptr}})) << started.dump();
    EXPECT_EQ(p.call("start_audio_capture")["error"], "Audio-Capture laeuft bereits");
    EXPECT_EQ(p.call("get_audio_gain_info")["ok"], (json{{"gain", 1.0}, {"agc", false}}));

    json levels;
    for (int i = 0; i < 200; ++i) {
        levels = p.call("get_audio_levels")["ok"];
        if (levels.is_object() && levels["mids"].get<double>() > 0.3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ASSERT_TRUE(levels.is_object()) << levels.dump();
    // A 0.9 sine at 1 kHz: raw mids about 0.9 * 0.427, bass and highs near 0.
    EXPECT_GT(levels["mids"].get<double>(), 0.3) << levels.dump();
    EXPECT_LT(levels["bass"].get<double>(), 0.05) << levels.dump();
    EXPECT_LT(levels["highs"].get<double>(), 0.05) << levels.dump();
    EXPECT_EQ(levels["spectrum"].size(), 32u);
    // The effect lights up with the signal.
    EXPECT_TRUE(universe_zero(receiver, any_lit));

    EXPECT_EQ(p.call("set_audio_gain", {{"gain", 2.5}})["ok"], nullptr);
    EXPECT_EQ(p.call("get_audio_gain_info")["ok"], (json{{"gain", 2.5}, {"agc", false}}));
    EXPECT_EQ(p.call("set_audio_agc", {{"enabled", true}})["ok"], nullptr);
    EXPECT_TRUE(p.call("get_audio_gain_info")["ok"]["agc"].get<bool>());

    EXPECT_EQ(p.call("stop_audio_capture")["ok"], nullptr);
    EXPECT_EQ(p.call("get_audio_levels")["ok"], nullptr);
    EXPECT_EQ(p.call("set_audio_agc", {{"enabled", false}})["error"], "Audio-Capture nicht aktiv");
    EXPECT_TRUE(universe_zero(receiver, [](const Bytes& d) { return !any_lit(d); }));
    EXPECT_TRUE(log_shows(p, "Audio stream thread ended"));
    EXPECT_TRUE(log_shows(p, "Audio analysis thread ended"));
    // The device is free again: a new capture starts.
    EXPECT_EQ(p.call("start_audio_capture")["ok"], nullptr);
    EXPECT_EQ(p.call("stop_audio_capture")["ok"], nullptr);
    EXPECT_EQ(p.call("stop_audio_capture")["ok"], nullptr);  // also when not running
}

TEST(AudioThroughTheBridge, EndOfInputEndsARunningCapture) {
    AlsaSineRoute route;
    BridgeProcess p(with_home(route.home()));
    ASSERT_EQ(p.call("start_audio_capture")["ok"], nullptr);
    EXPECT_EQ(p.close_and_wait(), 0);
    // Both threads were ended, not cut off with the process.
    const auto log = p.read_app_log();
    EXPECT_NE(log.find("Audio stream thread ended"), std::string::npos) << log;
    EXPECT_NE(log.find("Audio analysis thread ended"), std::string::npos) << log;
}

TEST(AudioThroughTheBridge, UnknownDeviceAndAudioFiles) {
    AlsaSineRoute route;
    BridgeProcess p(with_home(route.home()));
    EXPECT_EQ(p.call("start_audio_capture", {{"deviceName", "Line In"}})["error"],
              "Audio-Geraet 'Line In' nicht gefunden");
    EXPECT_EQ(p.call("get_audio_levels")["ok"], nullptr);

    // One second of 48 kHz stereo S16: 192000 bytes, 256000 in base64.
    const auto file = route.home() / "sine.raw";
    auto bytes = p.call("read_audio_file", {{"path", file.string()}});
    ASSERT_TRUE(bytes.contains("ok_bytes")) << bytes.dump().substr(0, 200);
    EXPECT_EQ(bytes["ok_bytes"].get<std::string>().size(), 256000u);
    auto missing = p.call("read_audio_file", {{"path", (route.home() / "missing.wav").string()}});
    EXPECT_EQ(missing["error"], "Audio file could not be read: No such file or directory");
}

}  // namespace
