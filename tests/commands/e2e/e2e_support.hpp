#pragma once

// Helpers for driving a rig through the real program: decoding the three
// wire formats as their protocol documents lay them out, the universe bytes
// a colour should give, and reading the bridge's lines until an event or a
// datagram of interest shows up.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/bridge_process.hpp"
#include "support/udp_receiver.hpp"

namespace glowmere::test {

using Bytes = std::vector<std::uint8_t>;

// One colour channel through the gamma 2.2 table: v in 0..1 scaled to 0..255
// (halves away from zero), then round(255 * (i / 255)^2.2).
inline std::uint8_t gamma_byte(double v) {
    const double index = std::round(std::clamp(v, 0.0, 1.0) * 255.0);
    return static_cast<std::uint8_t>(std::lround(255.0 * std::pow(index / 255.0, 2.2)));
}

// A universe with `leds` RGB LEDs of one colour from address 1, the rest zero.
inline Bytes rgb_universe(std::size_t leds, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Bytes data(512, 0);
    for (std::size_t i = 0; i < leds; ++i) {
        data[3 * i] = r;
        data[3 * i + 1] = g;
        data[3 * i + 2] = b;
    }
    return data;
}

struct DmxFrame {
    std::uint16_t universe = 0;
    std::uint8_t sequence = 0;
    std::uint8_t priority = 0;  // sACN
    Bytes data;                 // 512 channel bytes
};

// ArtDmx: "Art-Net\0", OpCode 0x5000 low byte first, version 14, sequence,
// physical 0, SubUni, Net, length 512 high byte first, 512 data bytes.
inline std::optional<DmxFrame> decode_artdmx(const Bytes& p) {
    static const Bytes header = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0, 14};
    if (p.size() != 530 || !std::equal(header.begin(), header.end(), p.begin())) return std::nullopt;
    if (p[13] != 0 || p[16] != 0x02 || p[17] != 0x00 || p[12] == 0) return std::nullopt;
    return DmxFrame{static_cast<std::uint16_t>(p[14] | (p[15] << 8)), p[12], 0, Bytes(p.begin() + 18, p.end())};
}

// E1.31 data packet, 638 bytes, big-endian fields.
inline std::optional<DmxFrame> decode_sacn(const Bytes& p) {
    static const Bytes acn = {0x00, 0x10, 0x00, 0x00, 'A', 'S',  'C',  '-', 'E', '1', '.',
                              '1',  '7',  0,    0,    0,   0x72, 0x6E, 0,   0,   0,   4};
    if (p.size() != 638 || !std::equal(acn.begin(), acn.end(), p.begin())) return std::nullopt;
    if (p[38] != 0x72 || p[39] != 0x58 || p[43] != 2 || p[115] != 0x72 || p[116] != 0x0B || p[117] != 0x02 ||
        p[118] != 0xA1 || p[123] != 0x02 || p[124] != 0x01 || p[125] != 0x00)
        return std::nullopt;
    return DmxFrame{static_cast<std::uint16_t>((p[113] << 8) | p[114]), p[111], p[108],
                    Bytes(p.begin() + 126, p.end())};
}

// Receives until `accept` takes a datagram (at most 5 s); the last datagram
// seen goes to `last` for diagnostics.
inline bool receive_until(testing::UdpReceiver& r, const std::function<bool(const Bytes&)>& accept,
                          Bytes* last = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        auto p = r.receive(200);
        if (!p) continue;
        if (last) *last = *p;
        if (accept(*p)) return true;
    }
    return false;
}

// Art-Net frames of `universe` carrying exactly `data` arrive.
inline bool artnet_shows(testing::UdpReceiver& r, std::uint16_t universe, const Bytes& data) {
    return receive_until(r, [&](const Bytes& p) {
        auto f = decode_artdmx(p);
        return f && f->universe == universe && f->data == data;
    });
}

// Datagrams stop: everything already sent is drained, then nothing more comes.
inline bool receiver_falls_silent(testing::UdpReceiver& r) {
    while (r.receive(0)) {
    }
    return r.idle(300);
}

// Reads the bridge until an event with this name (and matching `accept`)
// arrives, at most `limit`; other lines are dropped. The raw line goes to `raw`.
inline std::optional<nlohmann::json> wait_for_event(BridgeProcess& p, const std::string& name,
                                                    const std::function<bool(const nlohmann::json&)>& accept = {},
                                                    std::string* raw = nullptr,
                                                    std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto m = p.read_message(left);
        if (!m) return std::nullopt;
        if (m->value("event", std::string()) != name) continue;
        if (accept && !accept((*m)["payload"])) continue;
        if (raw) *raw = p.last_line();
        return (*m)["payload"];
    }
    return std::nullopt;
}

// A call whose events are wanted as the lines the front end receives (member
// order as written): returns the answer; `raw_events` gets the event lines
// other than "render-stats" and "sequence-state" that came before it.
inline nlohmann::json call_keeping_raw_events(BridgeProcess& p, const std::string& command, const nlohmann::json& args,
                                              std::vector<std::string>& raw_events) {
    static int next_id = 1000000;
    const int id = next_id++;
    p.send_line(nlohmann::json{{"id", id}, {"cmd", command}, {"args", args}}.dump());
    for (;;) {
        auto m = p.read_message();
        if (!m) return nlohmann::json();
        if (m->contains("id") && (*m)["id"] == id) return *m;
        const auto name = m->value("event", std::string());
        if (!name.empty() && name != "render-stats" && name != "sequence-state") raw_events.push_back(p.last_line());
    }
}

// add_device / add_udp_protocol_device answered with the new device: its id.
inline std::string new_device(BridgeProcess& p, const std::string& command, nlohmann::json args) {
    auto answer = p.call(command, args);
    EXPECT_TRUE(answer.contains("ok")) << answer.dump();
    return answer["ok"].value("id", std::string());
}

inline std::string new_fixture(BridgeProcess& p, const std::string& device_id, std::uint16_t universe,
                               std::uint64_t leds) {
    auto answer = p.call("add_fixture", {{"deviceId", device_id},
                                         {"universe", universe},
                                         {"name", "Strip"},
                                         {"ledType", "RGB"},
                                         {"startAddress", 1},
                                         {"ledCount", leds},
                                         {"pixelOffset", 0}});
    EXPECT_TRUE(answer.contains("ok")) << answer.dump();
    return answer["ok"].value("id", std::string());
}

}  // namespace glowmere::test
