// The master brightness as it reaches the wire (decoded from Art-Net at a
// loopback receiver): infinite values from REST and OSC are full
// brightness, and an OSC sender streaming brightness values as fast as it
// can does not starve the operator: every stop from the front end and from
// REST gets through, and the brightness the program reports is the one on
// the wire.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <iostream>
#include <thread>

#include "commands/e2e/e2e_support.hpp"
#include "control/e2e/control_e2e_support.hpp"

using namespace glowmere::test;
using glowmere::testing::UdpReceiver;
using json = nlohmann::json;
using namespace std::string_literals;

namespace {

constexpr std::size_t kLeds = 10;

// /glowmere/brightness with one float32 argument: the address padded to 24
// bytes, the type tag ",f" padded to 4, the value big-endian.
std::string brightness_datagram(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    std::string datagram = "/glowmere/brightness\0\0\0\0"s + ",f\0\0"s;
    for (int shift = 24; shift >= 0; shift -= 8) datagram.push_back(static_cast<char>((bits >> shift) & 0xFF));
    return datagram;
}

// Streams bursts of 400 datagrams of 0.75, each ended by one 0.25, every
// 20 ms (about 330 per frame at 60 frames a second: more than a queue of 256
// could take between two frames), until stopped; the last datagram sent is
// always a 0.25.
class BrightnessFlood {
public:
    explicit BrightnessFlood(std::uint16_t port) : thread_([this, port] { run(port); }) {}
    ~BrightnessFlood() { stop(); }
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::uint64_t sent() const { return sent_; }

private:
    void run(std::uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        const std::string high = brightness_datagram(0.75f), low = brightness_datagram(0.25f);
        while (!stopping_) {
            for (int i = 0; i < 400; ++i) {
                const std::string& d = i == 399 ? low : high;
                if (::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0) ++sent_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(fd);
    }

    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> sent_{0};
    std::thread thread_;
};

// Sends "/glowmere/cue/<marker>/go" for a cue that does not exist until the
// log shows its refusal. The OSC server handles datagrams one at a time in
// the order they came, so by then every datagram sent before it has been
// handled. Sent again while it is not seen: a full socket buffer drops it.
bool osc_backlog_handled(const BridgeProcess& p, std::uint16_t port, const std::string& marker) {
    std::string datagram = "/glowmere/cue/" + marker + "/go";
    datagram.append(4 - datagram.size() % 4, '\0');
    datagram.append(",\0\0\0", 4);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    const std::string refusal = "OSC cue '" + marker + "' failed";
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        (void)::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        for (int i = 0; i < 10 && !seen; ++i) {
            seen = p.read_app_log().find(refusal) != std::string::npos;
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ::close(fd);
    return seen;
}

std::uint64_t count_brightness_events(const std::vector<json>& events) {
    std::uint64_t n = 0;
    for (const auto& e : events) n += e.value("event", std::string()) == "master-brightness" ? 1 : 0;
    return n;
}

// The brightness the REST API reports, as a float.
float reported_brightness(const RemoteSettings& settings) {
    const auto answer = curl("GET", settings.base() + "/api/brightness");
    return json::parse(answer.body)["value"].get<float>();
}

// The channel bytes universe 0 carries now: the receiver is emptied first,
// then frames are taken until 10 in a row agree (a frame already on its way
// may still show the value before).
std::optional<Bytes> settled_universe(UdpReceiver& receiver) {
    while (receiver.receive(0)) {
    }
    std::optional<Bytes> last;
    int same = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline && same < 10) {
        auto p = receiver.receive(200);
        if (!p) continue;
        auto frame = decode_artdmx(*p);
        if (!frame || frame->universe != 0) continue;
        same = last && *last == frame->data ? same + 1 : 1;
        last = frame->data;
    }
    if (same < 10) return std::nullopt;
    return last;
}

// A running full-red rig of one fixture on Art-Net universe 0.
struct RedRig {
    UdpReceiver artnet;
    RemoteSettings settings;
    BridgeProcess p{settings.options()};

    void start() {
        ASSERT_TRUE(log_shows(p, "OSC control server listening on 127.0.0.1:" + std::to_string(settings.osc_port)));
        ASSERT_TRUE(log_shows(p, "REST control API started"));
        const auto device =
            new_device(p, "add_device", {{"name", "Wall"}, {"ip", "127.0.0.1"}, {"port", artnet.port()}});
        new_fixture(p, device, 0, kLeds);
        ASSERT_TRUE(p.call("apply_device_config")["ok"].is_string());
        ASSERT_EQ(p.call("start_effect", {{"effectId", "volltonfarbe"}})["ok"], "slot-1");
        ASSERT_TRUE(artnet_shows(artnet, 0, rgb_universe(kLeds, 255, 0, 0)));
    }
    // Red scaled by the brightness, through the gamma table.
    bool wire_shows(double brightness) {
        return artnet_shows(artnet, 0, rgb_universe(kLeds, gamma_byte(brightness), 0, 0));
    }
};

}  // namespace

TEST(BrightnessOnTheWire, InfinityFromRestAndOscIsFullBrightness) {
    RedRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    const auto half = [&] {
        ASSERT_EQ(curl("POST", rig.settings.base() + "/api/brightness?value=0.5").line(),
                  R"(200 {"ok":true,"value":0.5})");
        ASSERT_TRUE(rig.wire_shows(0.5));
    };
    ASSERT_NO_FATAL_FAILURE(half());
    EXPECT_EQ(curl("POST", rig.settings.base() + "/api/brightness?value=1e39").line(),
              R"(200 {"ok":true,"value":1.0})");
    EXPECT_TRUE(rig.wire_shows(1.0));

    for (const std::vector<std::string>& message : {std::vector<std::string>{"/glowmere/brightness", "f", "+inf"},
                                                    std::vector<std::string>{"/glowmere/brightness", "d", "1e39"}}) {
        ASSERT_NO_FATAL_FAILURE(half());
        oscsend(rig.settings.osc_port, message);
        EXPECT_TRUE(rig.wire_shows(1.0)) << message[2];
        EXPECT_EQ(curl("GET", rig.settings.base() + "/api/brightness").line(), R"(200 {"value":1.0})") << message[2];
    }
    // -0 is stored, reported and applied as 0.
    EXPECT_EQ(curl("POST", rig.settings.base() + "/api/brightness?value=-0").line(), R"(200 {"ok":true,"value":0.0})");
    EXPECT_TRUE(rig.wire_shows(0.0));
    EXPECT_EQ(curl("GET", rig.settings.base() + "/api/brightness").line(), R"(200 {"value":0.0})");
}

TEST(ControlUnderFlood, EveryStopGetsThroughAndTheReportedBrightnessIsOnTheWire) {
    RedRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    auto& p = rig.p;
    auto& artnet = rig.artnet;
    const auto& settings = rig.settings;

    std::uint64_t flooded = 0, handled = 0;
    for (int round = 0; round < 3; ++round) {
        BrightnessFlood flood(settings.osc_port);
        for (int i = 0; i < 50; ++i) {
            // A slot that does not exist: the stop is taken, the red slot keeps running.
            const auto stopped = p.call("stop_effect", {{"slotId", "slot-elsewhere"}});
            EXPECT_EQ(stopped, (json{{"id", stopped["id"]}, {"ok", nullptr}})) << "round " << round << ", call " << i;
            EXPECT_EQ(curl("POST", settings.base() + "/api/playback/stop").line(), R"(200 {"ok":true})")
                << "round " << round << ", call " << i;
            handled += count_brightness_events(p.take_events());
        }
        flood.stop();
        flooded += flood.sent();

        // Whatever the last value taken was, the wire carries the reported one.
        ASSERT_TRUE(osc_backlog_handled(p, settings.osc_port, "backlog-" + std::to_string(round)));
        const float reported = reported_brightness(settings);
        EXPECT_TRUE(reported == 0.25f || reported == 0.75f) << reported;
        const auto wire = settled_universe(artnet);
        ASSERT_TRUE(wire) << "round " << round;
        EXPECT_EQ(*wire, rgb_universe(kLeds, gamma_byte(reported), 0, 0))
            << "round " << round << ", reported " << reported;
        handled += count_brightness_events(p.take_events());
    }
    // Far more than the queue could hold was taken while the stops were made.
    std::cout << "[ flood    ] " << flooded << " datagrams sent, " << handled << " brightness changes taken\n";
    EXPECT_GT(handled, 3u * 256u);

    // The stop of the running slot, in the middle of a flood, takes the light off.
    BrightnessFlood flood(settings.osc_port);
    // A few bursts are out before the stop is made.
    const auto flooding = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (flood.sent() < 5 * 400 && std::chrono::steady_clock::now() < flooding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(flood.sent(), 5u * 400u);
    const auto stopped = p.call("stop_effect", {{"slotId", "slot-1"}});
    EXPECT_TRUE(stopped.contains("ok")) << stopped.dump();
    EXPECT_TRUE(receiver_falls_silent(artnet));
    flood.stop();
    // The front end reads every event before it goes: then the program ends cleanly.
    while (p.read_message(std::chrono::milliseconds(500))) {
    }
    EXPECT_EQ(p.close_and_wait(), 0);
}
