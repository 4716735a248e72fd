/*
 * Checks how a parsed ArtPollReply becomes an ArtNetNode and how ArtNetNodeList gathers nodes. The
 * conversion tests fill reply structs directly, without packet bytes, and pass the sender's
 * address as the fallback. The list tests build nodes with node_at, so they do not depend on the
 * conversion. What links the two halves is a node that answers with several replies: each converts
 * to its own node, and the list merges those with the same address text.
 */
#include "protocol/artnet_node.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glowmere::protocol {
namespace {

using U16s = std::vector<std::uint16_t>;

// Gives a reply with a non-zero address and default values elsewhere, so a test sets just the
// fields it is about. The name must leave room for a terminator, or the expectation fails.
ArtPollReply reply_with_name(std::string_view short_name) {
    ArtPollReply r;
    r.ip_address = {10, 0, 0, 9};
    EXPECT_TRUE(set_name_field(r.short_name, short_name, "Short Name").ok());
    return r;
}

// The net gives bits 8 to 14, the subnet bits 4 to 7 and the port switch bits 0 to 3. So 0x81,
// 0x23 and 0x15 reduce to 1, 3 and 5, which is 0x135.
TEST(ArtNetNodeFromReply, SwitchesGiveUniverses) {
    ArtPollReply r = reply_with_name("Node");
    r.net_switch = 0x81;  // only seven bits count
    r.sub_switch = 0x23;  // only the low nibble counts
    r.num_ports = 1;
    r.port_types[0] = 0xC0;  // input and output
    r.sw_in[0] = 0x15;
    r.sw_out[0] = 0x02;
    const ArtNetNode node = artnet_node_from_reply(r, "10.0.0.7");
    EXPECT_EQ(node.universen_eingang, U16s{309});  // 0x135
    EXPECT_EQ(node.universen_ausgang, U16s{306});  // 0x132
}

TEST(ArtNetNodeFromReply, OnlyFourPortsAreReadButNumPortsIsKept) {
    ArtPollReply r = reply_with_name("Wide");
    r.num_ports = 6;
    // Bit 0x80 marks an output and 0x40 an input. Ports 0, 1 and 3 are therefore outputs and port
    // 2 an input; sw_out[2] = 3 and the 9s in sw_in must not appear.
    r.port_types = {0x80, 0x80, 0x40, 0x80};
    r.sw_out = {1, 2, 3, 4};
    r.sw_in = {9, 9, 7, 9};
    const ArtNetNode node = artnet_node_from_reply(r, "10.0.0.7");
    EXPECT_EQ(node.universen_ausgang, (U16s{1, 2, 4}));
    EXPECT_EQ(node.universen_eingang, U16s{7});
    EXPECT_EQ(node.anzahl_ports, 6);

    r.num_ports = 2;  // fewer ports than types set: the rest are not looked at
    const ArtNetNode two = artnet_node_from_reply(r, "10.0.0.7");
    EXPECT_EQ(two.universen_ausgang, (U16s{1, 2}));
    EXPECT_TRUE(two.universen_eingang.empty());
    r.num_ports = 0x0100;  // NumPortsHi 1: 256 ports claimed
    EXPECT_EQ(artnet_node_from_reply(r, "x").anzahl_ports, 256);
}

// A zero address falls back to the sender's. The port is 6454 whatever the reply says, and the
// long name is bounded by its 64-byte field because no zero ends it.
TEST(ArtNetNodeFromReply, AddressMacFirmwareAndNames) {
    ArtPollReply r = reply_with_name("  Stage Left ");
    r.ip_address = {0, 0, 0, 0};
    r.mac = {0x00, 0x1a, 0x2B, 0xfe, 0x0F, 0xA0};
    r.vers_info_h = 3;
    r.vers_info_l = 12;
    r.port = 1234;          // not used
    r.long_name.fill('L');  // all 64 bytes, no terminator
    const ArtNetNode node = artnet_node_from_reply(r, "10.0.0.7");
    EXPECT_EQ(node.ip_adresse, "10.0.0.7");
    EXPECT_EQ(node.port, 6454);
    EXPECT_EQ(node.mac_adresse, "00:1A:2B:FE:0F:A0");
    EXPECT_EQ(node.firmware_version, "3.12");
    EXPECT_EQ(node.kurzname, "Stage Left");
    EXPECT_EQ(node.langname, std::string(64, 'L'));

    r.ip_address = {192, 168, 1, 77};
    EXPECT_EQ(artnet_node_from_reply(r, "10.0.0.7").ip_adresse, "192.168.1.77");
}

TEST(ArtNetNodeFromReply, ShortNameOfEighteenBytesAndInvalidUtf8) {
    ArtPollReply r;
    const std::string all = "ABCDEFGHIJKLMNOPQR";
    // Copied directly because set_name_field refuses 18 bytes; a received reply may still fill the
    // field without a terminator.
    std::copy(all.begin(), all.end(), r.short_name.begin());
    EXPECT_EQ(artnet_node_from_reply(r, "1.2.3.4").kurzname, all);
    r.short_name = {};
    r.short_name[0] = 'N';
    r.short_name[1] = 0xC3;  // a lead byte without its continuation
    r.short_name[2] = '1';
    // Only the stray lead byte is replaced, and the '1' after it survives. The literal is split
    // because "\xBD1" would be read as one hex escape.
    EXPECT_EQ(artnet_node_from_reply(r, "1.2.3.4").kurzname,
              "N\xEF\xBF\xBD"
              "1");
}

ArtNetNode node_at(std::string ip, U16s in, U16s out, std::uint16_t ports) {
    ArtNetNode n;
    n.ip_adresse = std::move(ip);
    n.kurzname.assign(1, 'n');  // not from a literal: g++ 12 misreads that copy as overlapping
    n.universen_eingang = std::move(in);
    n.universen_ausgang = std::move(out);
    n.anzahl_ports = ports;
    return n;
}

// Inputs {1,2} and {2,3} join without a duplicate. The port count is then taken from the merged
// lists: 3 inputs against 1 output give 3, although both replies claimed 4. The name of the first
// reply stays.
TEST(ArtNetNodeList, SecondReplyOfTheSameAddressMerges) {
    ArtNetNodeList list;
    EXPECT_TRUE(list.add(node_at("10.0.0.7", {1, 2}, {0}, 4)));
    ArtNetNode second = node_at("10.0.0.7", {2, 3}, {}, 4);
    second.kurzname = "renamed";
    EXPECT_FALSE(list.add(second));
    ASSERT_EQ(list.nodes().size(), 1u);
    const ArtNetNode& merged = list.nodes()[0];
    EXPECT_EQ(merged.universen_eingang, (U16s{1, 2, 3}));
    EXPECT_EQ(merged.universen_ausgang, U16s{0});
    EXPECT_EQ(merged.anzahl_ports, 3);
    EXPECT_EQ(merged.kurzname, "n");
}

// One reply describes at most four ports, so an eight-port node answers twice from the same
// address.
TEST(ArtNetNodeList, EightPortsInTwoReplies) {
    ArtNetNodeList list;
    list.add(node_at("10.0.0.7", {}, {0, 1, 2, 3}, 8));
    list.add(node_at("10.0.0.7", {}, {4, 5, 6, 7}, 8));
    EXPECT_EQ(list.nodes()[0].universen_ausgang, (U16s{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(list.nodes()[0].anzahl_ports, 8);
}

// Equal MACs do not merge nodes at different addresses, and the list keeps the order in which they
// were added.
TEST(ArtNetNodeList, KeyIsTheAddressTextNotTheMac) {
    ArtNetNodeList list;
    ArtNetNode a = node_at("10.0.0.7", {}, {}, 0), b = node_at("10.0.0.8", {}, {}, 0);
    a.mac_adresse = b.mac_adresse = "AA:AA:AA:AA:AA:AA";
    EXPECT_TRUE(list.add(a));
    EXPECT_TRUE(list.add(b));
    EXPECT_EQ(list.nodes().size(), 2u);
    EXPECT_EQ(list.nodes()[1].ip_adresse, "10.0.0.8");
}

}  // namespace
}  // namespace glowmere::protocol
