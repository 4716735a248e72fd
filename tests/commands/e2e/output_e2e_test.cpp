// A rig set up and lit through `glowmere --stdio`, checked on real UDP
// receivers on 127.0.0.1: Art-Net, sACN and TPM2.net bytes of a running
// effect, a parameter change, the stop, the active slots and the preview.

#include "e2e_support.hpp"
#include "util/base64.hpp"

using namespace glowmere::test;
using glowmere::testing::UdpReceiver;
using nlohmann::json;

namespace {

TEST(RigThroughTheBridge, ArtNetFixtureOverTwoUniversesFollowsTheEffect) {
    // The receiver comes first because the device needs its port. It also outlives the process, as
    // locals are destroyed in reverse order.
    UdpReceiver receiver;
    BridgeProcess p;

    const auto device =
        new_device(p, "add_device", {{"name", "Controller"}, {"ip", "127.0.0.1"}, {"port", receiver.port()}});
    const auto fixture = new_fixture(p, device, 0, 200);
    // Drops the events of the setup, so that exactly one event can be expected after the apply.
    p.take_events();

    auto applied = p.call("apply_device_config");
    ASSERT_TRUE(applied["ok"].is_string()) << applied.dump();
    // The ok value is a string that itself holds JSON, hence the second parse.
    auto devices = json::parse(applied["ok"].get<std::string>());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["fixtures"][0]["id"], fixture);
    EXPECT_EQ(devices[0]["fixtures"][0]["pixel_offset"], 0);
    ASSERT_EQ(p.events().size(), 1u);
    EXPECT_EQ(p.events()[0], (json{{"event", "geraete-aktualisiert"}, {"payload", nullptr}}));
    p.take_events();
    // Nothing renders yet: no datagram.
    EXPECT_TRUE(receiver.idle(100));

    std::vector<std::string> raw;
    auto started = call_keeping_raw_events(p, "start_effect", {{"effectId", "volltonfarbe"}}, raw);
    ASSERT_TRUE(started["ok"].is_string()) << started.dump();
    const std::string slot = started["ok"];
    EXPECT_EQ(slot, "slot-1");  // the first slot of this process
    // The lines are compared as raw text because parsed JSON would hide the order of the keys,
    // which is pinned here too. Comparing the whole vector also rules out a second event.
    EXPECT_EQ(
        raw,
        std::vector<std::string>{
            R"({"event":"effekt-gestartet","payload":{"effect_id":"volltonfarbe","slot_id":"slot-1","target_fixture_ids":null}})"});

    // 200 RGB LEDs: 170 whole LEDs (510 channels) in universe 0, 30 in universe 1.
    EXPECT_TRUE(artnet_shows(receiver, 0, rgb_universe(170, 255, 0, 0)));
    EXPECT_TRUE(artnet_shows(receiver, 1, rgb_universe(30, 255, 0, 0)));

    raw.clear();
    auto changed = call_keeping_raw_events(
        p, "set_parameter",
        {{"slotId", slot}, {"id", "farbe"}, {"valueJson", R"({"Color":{"r":0.2,"g":0.5,"b":1.0,"a":1.0}})"}}, raw);
    EXPECT_EQ(changed["ok"], nullptr) << changed.dump();
    EXPECT_EQ(
        raw,
        std::vector<std::string>{
            R"({"event":"parameter-geaendert","payload":{"parameter_id":"farbe","slot_id":"slot-1","value":{"Color":{"a":1.0,"b":1.0,"g":0.5,"r":0.2}}}})"});
    // Colour values do not reach the wire linearly: 0.2 would be 51 on a straight scale and is 7
    // here. The literals 7 and 56 pin the curve of the helper from which the expected universes
    // are built.
    const auto r = gamma_byte(0.2), g = gamma_byte(0.5), b = gamma_byte(1.0);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(g, 56);
    EXPECT_TRUE(artnet_shows(receiver, 0, rgb_universe(170, r, g, b)));
    EXPECT_TRUE(artnet_shows(receiver, 1, rgb_universe(30, r, g, b)));

    auto active = p.call("get_active_effects");
    ASSERT_TRUE(active.contains("ok")) << active.dump();
    // w and ct were not in the value sent: the slot reports them filled in as 0.0 and 0.5, while
    // the event above repeats only the four fields given. Comparing parsed JSON leaves the key
    // order open.
    EXPECT_EQ(
        active["ok"],
        json::parse(
            R"([{"slot_id":")" + slot +
            R"(","effect_id":"volltonfarbe","target_fixture_ids":null,"parameter":{"farbe":{"Color":{"r":0.2,"g":0.5,"b":1.0,"a":1.0,"w":0.0,"ct":0.5}}}}])"));

    raw.clear();
    // raw was emptied first, so the compare below demands exactly one event for the stop.
    EXPECT_EQ(call_keeping_raw_events(p, "stop_effect", {{"slotId", slot}}, raw)["ok"], nullptr);
    EXPECT_EQ(raw, std::vector<std::string>{R"({"event":"effekt-gestoppt","payload":{"slot_id":"slot-1"}})"});
    // Once the render loop has taken the stop (it answers the query after it),
    // no further frame goes out.
    EXPECT_EQ(p.call("get_active_effects")["ok"], json::array());
    EXPECT_TRUE(receiver_falls_silent(receiver));
}

TEST(RigThroughTheBridge, SacnAndTpm2DevicesFollowTheEffect) {
    UdpReceiver sacn_receiver, tpm2_receiver;
    BridgeProcess p;
    const auto sacn =
        new_device(p, "add_udp_protocol_device",
                   {{"name", "E131"}, {"ip", "127.0.0.1"}, {"port", sacn_receiver.port()}, {"protocol", "Sacn"}});
    const auto tpm2 =
        new_device(p, "add_udp_protocol_device",
                   {{"name", "TPM"}, {"ip", "127.0.0.1"}, {"port", tpm2_receiver.port()}, {"protocol", "Tpm2"}});
    new_fixture(p, sacn, 1, 200);
    new_fixture(p, tpm2, 9, 200);
    ASSERT_TRUE(p.call("set_sacn_priority", {{"deviceId", sacn}, {"priority", 150}}).contains("ok"));
    auto applied = p.call("apply_device_config");
    auto devices = json::parse(applied["ok"].get<std::string>());
    EXPECT_EQ(devices[0]["fixtures"][0]["pixel_offset"], 0);
    // Offsets run on across devices: the first fixture starts at 0 and has 200 LEDs, so the second
    // starts at 200.
    EXPECT_EQ(devices[1]["fixtures"][0]["pixel_offset"], 200);

    ASSERT_TRUE(p.call("start_effect", {{"effectId", "volltonfarbe"}})["ok"].is_string());

    // sACN: universes 1 and 2 with the device's priority.
    for (const auto& [universe, leds] : {std::pair<std::uint16_t, std::size_t>{1, 170}, {2, 30}}) {
        Bytes last;
        // Both universes arrive on the same socket, so packets of the other one have to be passed
        // over instead of failing the test. The init captures are there because C++17 lambdas
        // cannot capture structured bindings.
        EXPECT_TRUE(receive_until(
            sacn_receiver,
            [&, universe = universe, leds = leds](const Bytes& packet) {
                auto f = decode_sacn(packet);
                return f && f->universe == universe && f->priority == 150 && f->data == rgb_universe(leds, 255, 0, 0);
            },
            &last))
            << "universe " << universe << ", last datagram of " << last.size() << " bytes";
    }

    // TPM2.net: one packet with the whole fixture, no end byte.
    Bytes expected = {0x9C, 0xDA, 0x02, 0x58, 0x01, 0x01};
    // The header announces 0x0258 = 600 data bytes, 200 LEDs of three, high byte first, and then
    // packet 1 of 1. The fixture's universe 9 appears nowhere in it.
    for (int i = 0; i < 200; ++i) expected.insert(expected.end(), {255, 0, 0});
    Bytes last;
    // The compare covers the length as well: 6 + 600 = 606 bytes, so a single appended byte would
    // already fail it.
    EXPECT_TRUE(receive_until(
        tpm2_receiver, [&](const Bytes& packet) { return packet == expected; }, &last))
        << last.size();

    // No slotId is given here; the empty list that follows shows that the running slot is gone.
    ASSERT_TRUE(p.call("stop_effect").contains("ok"));
    EXPECT_EQ(p.call("get_active_effects")["ok"], json::array());
    EXPECT_TRUE(receiver_falls_silent(sacn_receiver));
    EXPECT_TRUE(receiver_falls_silent(tpm2_receiver));
}

TEST(RigThroughTheBridge, PreviewFramesComeOutOnTheOpenedChannel) {
    BridgeProcess p;
    // This test reads only the preview, so the device points at a port where nothing listens.
    const auto device = new_device(
        p, "add_device", {{"name", "C"}, {"ip", "127.0.0.1"}, {"port", glowmere::testing::closed_loopback_port()}});
    new_fixture(p, device, 0, 4);
    ASSERT_TRUE(p.call("apply_device_config")["ok"].is_string());
    auto channel = p.shell({{"shell", "open_channel"}});
    ASSERT_TRUE(channel["ok"].is_number()) << channel.dump();
    const int number = channel["ok"];
    // The channel has to be opened before this call, which hands over its number; the same number
    // marks the preview messages read below.
    EXPECT_EQ(p.call("subscribe_led_preview", {{"channel", number}})["ok"], nullptr);
    ASSERT_TRUE(p.call("start_effect", {{"effectId", "volltonfarbe"}})["ok"].is_string());

    // 16-byte header (type 1, flags 0, reserved, LED count little-endian,
    // time), then red, green, blue per LED.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Frames may arrive before the effect's colour is in them, so a frame without it only means
    // reading on, while the layout must hold for each frame read. A read waits at most a second,
    // so the deadline is still checked when no message comes.
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        auto m = p.read_message(std::chrono::seconds(1));
        if (!m || !m->contains("channel")) continue;
        EXPECT_EQ((*m)["channel"], number);
        auto bytes = glowmere::util::base64_decode((*m)["data"].get<std::string>());
        ASSERT_TRUE(bytes.ok());
        const Bytes& f = *bytes;
        ASSERT_EQ(f.size(), 16u + 3 * 4);
        EXPECT_EQ(f[0], 1);
        EXPECT_EQ(f[1], 0);
        EXPECT_EQ(f[4] | (f[5] << 8) | (f[6] << 16) | (f[7] << 24), 4);
        // Data starts at byte 16 with three bytes per LED, so 16 to 18 are the first LED and 25 =
        // 16 + 3 * 3 is the red of the fourth and last.
        if (f[16] == 255 && f[17] == 0 && f[18] == 0 && f[25] == 255) seen = true;
    }
    EXPECT_TRUE(seen);
}

}  // namespace
