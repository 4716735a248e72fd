#pragma once

// The other side of discovery, for tests: Art-Net and Advatek packets written
// down by hand after their protocol documents, and fake Advatek controllers
// that answer the two discovery requests.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/netns.hpp"
#include "support/udp_peer.hpp"

namespace glowmere::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes artnet_header(std::uint8_t op_low, std::uint8_t op_high, std::size_t size) {
    Bytes d(size, 0);
    const Bytes id{'A', 'r', 't', '-', 'N', 'e', 't', 0};
    for (std::size_t i = 0; i < id.size() && i < size; ++i) d[i] = id[i];
    if (size > 9) {
        d[8] = op_low;
        d[9] = op_high;
    }
    return d;
}

// An ArtPoll as a controller sends it: OpPoll, protocol 14, Flags 0, DpHigh.
inline Bytes poll_bytes() {
    Bytes d = artnet_header(0x00, 0x20, 14);
    d[11] = 14;
    d[13] = 0x80;
    return d;
}

inline bool is_artnet_op(const Bytes& d, std::uint8_t op_high) {
    return d.size() >= 14 && Bytes(d.begin(), d.begin() + 8) == Bytes{'A', 'r', 't', '-', 'N', 'e', 't', 0} &&
           d[8] == 0 && d[9] == op_high;
}

struct FakeReply {
    std::array<std::uint8_t, 4> ip{};
    std::string short_name;
    std::uint16_t num_ports = 0;
    std::array<std::uint8_t, 4> port_types{};
    std::array<std::uint8_t, 4> sw_in{};
    std::array<std::uint8_t, 4> sw_out{};
    std::array<std::uint8_t, 6> mac{};
};

// An ArtPollReply of a node (firmware 2.5), laid out at the Art-Net 4 offsets.
inline Bytes reply_bytes(const FakeReply& r, std::size_t size = 239) {
    Bytes d = artnet_header(0x00, 0x21, size);
    for (int i = 0; i < 4; ++i) d[10 + i] = r.ip[i];
    d[14] = 0x36;  // port 6454, low byte first
    d[15] = 0x19;
    d[16] = 2;  // VersInfoH
    d[17] = 5;  // VersInfoL
    for (std::size_t i = 0; i < r.short_name.size() && i < 17; ++i)
        d[26 + i] = static_cast<std::uint8_t>(r.short_name[i]);
    d[172] = static_cast<std::uint8_t>(r.num_ports >> 8);
    d[173] = static_cast<std::uint8_t>(r.num_ports & 0xFF);
    for (int i = 0; i < 4; ++i) {
        d[174 + i] = r.port_types[i];
        d[186 + i] = r.sw_in[i];
        d[190 + i] = r.sw_out[i];
    }
    for (int i = 0; i < 6; ++i) d[201 + i] = r.mac[i];
    return d;
}

// A Mk1/Mk2 reply: MAC 00:1A:B6:02:C3:4F, model "X1\0" (m = 3), firmware
// "v8.1.2" (n = 6), address field 0.0.0.0 (the sender's), Art-Net, 16
// outputs; e = 34, so 58 bytes.
inline Bytes advatek_mk12_reply() {
    Bytes d{'A',  'd',  'v',  'a',  't',  'e',  'c',  'h',  0x00, 0x08,
            2,    0x00, 0x00, 0x00, 0x1A, 0xB6, 0x02, 0xC3, 0x4F,  // MAC
            3,    'X',  '1',  0,                                   // model
            1,    2,    3,    4,                                   //
            6,    'v',  '8',  '.',  '1',  '.',  '2',               // firmware
            0xEE, 0,    0,    0,    0};                            // e, address
    for (int i = 0; i < 13; ++i) d.push_back(0xCC);
    d.push_back(1);  // protocol: Art-Net
    for (int i = 0; i < 4; ++i) d.push_back(0xDD);
    d.push_back(16);  // outputs
    return d;
}

inline Bytes advatek_mk3_reply(std::string_view json) {
    Bytes d{'D', 'i', 's', 'c', 'P', 'r', 'o', 't', 0x21, 0x02, 0x00, 0x00};
    for (char c : json) d.push_back(static_cast<std::uint8_t>(c));
    return d;
}

// Fake controllers in a namespace whose interface holds 10.0.0.20, .21 and
// .22: a Mk1/Mk2 at .20 that answers every request twice (one controller,
// one MAC) and Mk3 controllers that answer from .21 and .22, among them one
// with the Mk1/Mk2's MAC and one with its address, which the merge drops.
// What they hear is kept for the test.
class FakeAdvatekControllers {
public:
    // The merged list the program should return for these fakes.
    static constexpr std::string_view kExpectedJson =
        R"([{"ip_adresse":"10.0.0.20","mac_adresse":"00:1A:B6:02:C3:4F","modell":"X1","firmware":"v8.1.2",)"
        R"("nickname":"","generation":"Mk1/Mk2","protokoll":"Art-Net","anzahl_outputs":16},)"
        R"({"ip_adresse":"10.0.0.21","mac_adresse":"AA:BB:CC:DD:EE:FF","modell":"PixLite A16-S Mk3",)"
        R"("firmware":"3.1.0","nickname":"Stage","generation":"Mk3","protokoll":"","anzahl_outputs":0},)"
        R"({"ip_adresse":"10.0.0.22","mac_adresse":"","modell":"Lone Mk3","firmware":"",)"
        R"("nickname":"","generation":"Mk3","protokoll":"","anzahl_outputs":0}])";

    explicit FakeAdvatekControllers(const NetNamespace& ns) {
        ns.within([&] {
            mk12_ = std::make_unique<UdpPeer>(UdpPeer::Options{"0.0.0.0", 49150, true, false, true});
            mk12_sender_ = std::make_unique<UdpPeer>(UdpPeer::Options{"10.0.0.20", 0, false, false, false});
            mk3_listener_ = std::make_unique<UdpPeer>(UdpPeer::Options{"0.0.0.0", 49151, true, false, false});
            mk3_listener_->join("239.255.251.1", "10.0.0.20");
            for (const char* from : {"10.0.0.21", "10.0.0.22"}) {
                auto s = std::make_unique<UdpPeer>(UdpPeer::Options{from, 0, false, false, false});
                s->join("239.255.251.9", from);  // sends multicast through the interface
                mk3_senders_.push_back(std::move(s));
            }
        });
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeAdvatekControllers() { stop(); }

    void stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Read after stop().
    const std::vector<Bytes>& mk12_requests() const { return mk12_requests_; }
    const std::vector<Bytes>& mk3_requests() const { return mk3_requests_; }

private:
    void serve() {
        while (!done_) {
            if (auto d = mk12_->receive(20); d && d->bytes.size() == 12 && d->bytes[10] == 1) {
                mk12_requests_.push_back(d->bytes);
                mk12_sender_->send_to(d->sender_ip, 49150, advatek_mk12_reply());
                mk12_sender_->send_to(d->sender_ip, 49150, advatek_mk12_reply());
            }
            if (auto d = mk3_listener_->receive(20); d && d->bytes.size() == 34) {
                mk3_requests_.push_back(d->bytes);
                const auto& a = *mk3_senders_[0];
                const auto& b = *mk3_senders_[1];
                a.send_to("239.255.251.2", 49151,
                          advatek_mk3_reply(R"({"prodName":"PixLite A16-S Mk3","mac":"aa:bb:cc:dd:ee:ff",)"
                                            R"("nickname":"Stage","fwVer":"3.1.0"})"));
                a.send_to("239.255.251.2", 49151,
                          advatek_mk3_reply(R"({"mac":"00:1a:b6:02:c3:4f","ipAddr":"10.0.0.99"})"));
                static constexpr char kTrailing[] = "{\"ipAddr\":\"10.0.0.20\"}\0\0tail";
                b.send_to("239.255.251.2", 49151, advatek_mk3_reply(std::string_view(kTrailing, sizeof kTrailing - 1)));
                b.send_to("239.255.251.2", 49151, advatek_mk3_reply(R"({"prodName":"Lone Mk3"})"));
            }
        }
    }

    std::unique_ptr<UdpPeer> mk12_, mk12_sender_, mk3_listener_;
    std::vector<std::unique_ptr<UdpPeer>> mk3_senders_;
    std::vector<Bytes> mk12_requests_, mk3_requests_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Two namespaces joined by a veth pair: "program" with 10.0.0.1/24 on va,
// "peers" with 10.0.0.2, .20, .21 and .22/24 on vb; no default route, so the
// limited broadcast 255.255.255.255 goes nowhere.
struct NamespacePairSetup {
    std::unique_ptr<NetNamespace> program, peers;

    // Empty on success, else why the test should skip or fail.
    std::string make() {
        auto a = NetNamespace::create("prog");
        if (!a) return a.error();
        auto b = NetNamespace::create("peers");
        if (!b) return b.error();
        program = std::move(*a);
        peers = std::move(*b);
        bool ok = program->ip("link add va type veth peer name vb netns " + peers->name()) &&
                  program->ip("addr add 10.0.0.1/24 brd + dev va");
        for (const char* address : {"10.0.0.2/24", "10.0.0.20/24", "10.0.0.21/24", "10.0.0.22/24"})
            ok = ok && peers->ip(std::string("addr add ") + address + " brd + dev vb");
        ok = ok && program->ip("link set va up") && peers->ip("link set vb up");
        return ok ? std::string() : std::string("could not set up the veth pair");
    }
};

}  // namespace glowmere::test
