// Feeds the packets our builders produce to Wireshark's own Art-Net and
// E1.31 dissectors (through tshark) and fails on anything they call
// malformed. The capture file is written here, so no traffic is needed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/artnet_packet.hpp"
#include "protocol/sacn_packet.hpp"
#include "protocol/tpm2net_packet.hpp"

namespace glowmere::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string find_tshark() {
    for (const char* path : {"/usr/bin/tshark", "/usr/local/bin/tshark"})
        if (access(path, X_OK) == 0) return path;
    return {};
}

void put16be(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}
void put32le(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A classic pcap file (Ethernet link type) of UDP datagrams.
class PcapWriter {
public:
    PcapWriter() {
        put32le(file_, 0xA1B2C3D4);
        file_.insert(file_.end(), {2, 0, 4, 0});  // version 2.4
        put32le(file_, 0);                        // time zone
        put32le(file_, 0);                        // sigfigs
        put32le(file_, 65535);                    // snap length
        put32le(file_, 1);                        // Ethernet
    }

    void add_udp(std::array<std::uint8_t, 4> dst_ip, std::uint16_t src_port, std::uint16_t dst_port,
                 const std::uint8_t* payload, std::size_t size) {
        Bytes frame{0x02, 0, 0, 0, 0, 2, 0x02, 0, 0, 0, 0, 1, 0x08, 0x00};  // Ethernet II, IPv4
        Bytes ip{0x45, 0};
        put16be(ip, static_cast<std::uint16_t>(20 + 8 + size));
        put16be(ip, static_cast<std::uint16_t>(++ip_id_));
        ip.insert(ip.end(), {0x40, 0x00, 64, 17, 0, 0, 127, 0, 0, 1});
        ip.insert(ip.end(), dst_ip.begin(), dst_ip.end());
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < ip.size(); i += 2) sum += static_cast<std::uint32_t>(ip[i] << 8 | ip[i + 1]);
        while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
        ip[10] = static_cast<std::uint8_t>(~sum >> 8);
        ip[11] = static_cast<std::uint8_t>(~sum & 0xFF);
        frame.insert(frame.end(), ip.begin(), ip.end());
        put16be(frame, src_port);
        put16be(frame, dst_port);
        put16be(frame, static_cast<std::uint16_t>(8 + size));
        put16be(frame, 0);  // no UDP checksum
        frame.insert(frame.end(), payload, payload + size);

        put32le(file_, 1700000000u + count_);  // seconds
        put32le(file_, 0);                     // microseconds
        put32le(file_, static_cast<std::uint32_t>(frame.size()));
        put32le(file_, static_cast<std::uint32_t>(frame.size()));
        file_.insert(file_.end(), frame.begin(), frame.end());
        ++count_;
    }

    int count() const { return count_; }
    void save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file_.data()), static_cast<std::streamsize>(file_.size()));
    }

private:
    Bytes file_;
    int count_ = 0;
    int ip_id_ = 0;
};

std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 4096> buffer{};
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    pclose(pipe);
    return output;
}

std::array<std::uint8_t, 512> pattern(int seed) {
    std::array<std::uint8_t, 512> data{};
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return data;
}

TEST(WiresharkDissectors, AcceptArtDmxAndE131Packets) {
    const std::string tshark = find_tshark();
    if (tshark.empty()) GTEST_SKIP() << "tshark is not installed";

    PcapWriter pcap;
    int artnet_packets = 0, sacn_packets = 0;
    std::uint8_t sequence = 1;
    for (std::uint16_t universe : {0, 1, 0x0102, 0x7FFF}) {
        auto packet = build_artdmx_packet(universe, sequence, pattern(universe));
        ASSERT_TRUE(packet.ok());
        pcap.add_udp({127, 0, 0, 1}, 40000, 6454, packet->data(), packet->size());
        sequence = next_artnet_sequence(sequence);
        ++artnet_packets;
    }
    const SacnCid cid = derive_sacn_cid_from("GlowmereStudio");
    for (std::uint16_t universe : {1, 258, 63999}) {
        SacnPacket packet{};
        write_sacn_packet(cid, kSacnSourceName, 100, static_cast<std::uint8_t>(universe), universe,
                          pattern(universe), packet);
        const auto dst = universe == 258 ? std::array<std::uint8_t, 4>{239, 255, 1, 2}
                                         : std::array<std::uint8_t, 4>{127, 0, 0, 1};
        pcap.add_udp(dst, 40001, 5568, packet.data(), packet.size());
        ++sacn_packets;
    }

    const std::string path = (std::filesystem::temp_directory_path() /
                              ("glowmere_dissect_" + std::to_string(getpid()) + ".pcap"))
                                 .string();
    pcap.save(path);

    // Which protocols tshark recognised in each frame, and whether it flagged any.
    // E1.31 is a heuristic dissector that is off by default; switch it on.
    const std::string read = tshark + " --enable-heuristic acn -o acn.dmx_enable:TRUE -r " + path;
    const std::string fields = run(read +
                                   " -T fields -E separator=/t -e frame.number -e frame.protocols"
                                   " -e _ws.malformed -e _ws.expert.severity 2>/dev/null");
    std::istringstream lines(fields);
    std::string line;
    int frames = 0, artnet_seen = 0, acn_seen = 0;
    while (std::getline(lines, line)) {
        ++frames;
        if (line.find(":artnet") != std::string::npos) ++artnet_seen;
        if (line.find(":acn") != std::string::npos) ++acn_seen;
        EXPECT_EQ(line.find("_ws.malformed"), std::string::npos) << line;
    }
    EXPECT_EQ(frames, pcap.count()) << fields;
    EXPECT_EQ(artnet_seen, artnet_packets) << fields;
    EXPECT_EQ(acn_seen, sacn_packets) << fields;

    const std::string flagged = run(read + " -Y '_ws.malformed || _ws.expert.severity >= warning'"
                                             " -V 2>/dev/null");
    EXPECT_TRUE(flagged.empty()) << flagged;

    // The dissectors read back what we meant to write.
    const std::string decoded = run(read + " -V 2>/dev/null");
    EXPECT_NE(decoded.find("Art-Net"), std::string::npos);
    EXPECT_NE(decoded.find("ArtDMX"), std::string::npos) << decoded.substr(0, 3000);
    EXPECT_NE(decoded.find("Glowmere Studio"), std::string::npos);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace glowmere::protocol
