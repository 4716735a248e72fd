// Feeds the packets our builders produce to Wireshark's own Art-Net and
// E1.31 dissectors (through tshark) and fails on anything they call
// malformed. The capture file is written here, so no traffic is needed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/artnet_packet.hpp"
#include "protocol/sacn_packet.hpp"
#include "protocol/tpm2net_packet.hpp"
#include "support/tshark.hpp"

namespace glowmere::protocol {
namespace {

using test::find_tshark;
using test::PcapWriter;
using test::run_command;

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
        pcap.add_udp({127, 0, 0, 1}, {127, 0, 0, 1}, 40000, 6454, packet->data(), packet->size());
        sequence = next_artnet_sequence(sequence);
        ++artnet_packets;
    }
    const SacnCid cid = derive_sacn_cid_from("GlowmereStudio");
    for (std::uint16_t universe : {1, 258, 63999}) {
        SacnPacket packet{};
        write_sacn_packet(cid, kSacnSourceName, 100, static_cast<std::uint8_t>(universe), universe, pattern(universe),
                          packet);
        const auto dst =
            universe == 258 ? std::array<std::uint8_t, 4>{239, 255, 1, 2} : std::array<std::uint8_t, 4>{127, 0, 0, 1};
        pcap.add_udp({127, 0, 0, 1}, dst, 40001, 5568, packet.data(), packet.size());
        ++sacn_packets;
    }

    const std::string path =
        (std::filesystem::temp_directory_path() / ("glowmere_dissect_" + std::to_string(getpid()) + ".pcap")).string();
    pcap.save(path);

    // Which protocols tshark recognised in each frame, and whether it flagged any.
    // E1.31 is a heuristic dissector that is off by default; switch it on.
    const std::string read = tshark + " --enable-heuristic acn -o acn.dmx_enable:TRUE -r " + path;
    const std::string fields = run_command(read +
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

    const std::string flagged = run_command(read +
                                            " -Y '_ws.malformed || _ws.expert.severity >= warning'"
                                            " -V 2>/dev/null");
    EXPECT_TRUE(flagged.empty()) << flagged;

    // The dissectors read back what we meant to write.
    const std::string decoded = run_command(read + " -V 2>/dev/null");
    EXPECT_NE(decoded.find("Art-Net"), std::string::npos);
    EXPECT_NE(decoded.find("ArtDMX"), std::string::npos) << decoded.substr(0, 3000);
    EXPECT_NE(decoded.find("Glowmere Studio"), std::string::npos);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace glowmere::protocol
