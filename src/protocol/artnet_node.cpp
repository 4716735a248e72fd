/*
 * Converts a parsed ArtPollReply into a node record and merges records into a list keyed by
 * address text. Switch fields and port nibbles become 15-bit universe numbers here, and
 * ArtNetNodeList::add unites those numbers when the same address answers again.
 */
#include "protocol/artnet_node.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "util/utf8.hpp"

namespace glowmere::protocol {
namespace {

std::string dotted(const std::array<std::uint8_t, 4>& a) { return fmt::format("{}.{}.{}.{}", a[0], a[1], a[2], a[3]); }

// Keeps the order of arrival and skips values already present, including repeats inside `more`.
void append_missing(std::vector<std::uint16_t>& into, const std::vector<std::uint16_t>& more) {
    for (std::uint16_t u : more)
        if (std::find(into.begin(), into.end(), u) == into.end()) into.push_back(u);
}

}  // namespace

std::string mac_text(const std::array<std::uint8_t, 6>& m) {
    return fmt::format("{:02X}:{:02X}:{:02X}:{:02X}:{:02X}:{:02X}", m[0], m[1], m[2], m[3], m[4], m[5]);
}

ArtNetNode artnet_node_from_reply(const ArtPollReply& r, std::string_view source_ip) {
    ArtNetNode node;
    const bool unset = r.ip_address == std::array<std::uint8_t, 4>{};
    node.ip_adresse = unset ? std::string(source_ip) : dotted(r.ip_address);
    node.kurzname = util::cstr_to_string_lossy(r.short_name);
    node.langname = util::cstr_to_string_lossy(r.long_name);
    node.mac_adresse = mac_text(r.mac);
    node.firmware_version = fmt::format("{}.{}", r.vers_info_h, r.vers_info_l);

    // Only the low four bits of SubSwitch count, and Net has seven.
    const auto net = static_cast<std::uint16_t>((r.net_switch & 0x7F) << 8);
    const auto sub = static_cast<std::uint16_t>((r.sub_switch << 4) & 0xFF);
    // The per-port arrays hold four entries, so a larger num_ports must not drive the index.
    const std::size_t ports = std::min<std::size_t>(r.num_ports, 4);
    // With net_switch 1, sub_switch 2 and a low nibble of 3 the universe is 0x100 | 0x20 | 0x03 =
    // 0x123, or 291. A port with both type bits set adds to both lists.
    for (std::size_t i = 0; i < ports; ++i) {
        if (r.port_types[i] & 0x40)
            node.universen_eingang.push_back(static_cast<std::uint16_t>(net | sub | (r.sw_in[i] & 0x0F)));
        if (r.port_types[i] & 0x80)
            node.universen_ausgang.push_back(static_cast<std::uint16_t>(net | sub | (r.sw_out[i] & 0x0F)));
    }
    node.anzahl_ports = r.num_ports;
    return node;
}

bool ArtNetNodeList::add(ArtNetNode node) {
    auto existing = std::find_if(nodes_.begin(), nodes_.end(),
                                 [&](const ArtNetNode& n) { return n.ip_adresse == node.ip_adresse; });
    if (existing == nodes_.end()) {
        nodes_.push_back(std::move(node));
        return true;
    }
    append_missing(existing->universen_eingang, node.universen_eingang);
    append_missing(existing->universen_ausgang, node.universen_ausgang);
    // Recounted from the merged lists: four outputs followed by four different ones give 8. The
    // names, MAC and firmware of the first record stay.
    existing->anzahl_ports = static_cast<std::uint16_t>(std::min<std::size_t>(
        std::max(existing->universen_eingang.size(), existing->universen_ausgang.size()), 0xFFFF));
    return false;
}

}  // namespace glowmere::protocol
