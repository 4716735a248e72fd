/*
 * Matches the machine's interface list against a poller's or its own address, in host byte order,
 * taking the first fitting IPv4 entry.
 */
#include "discovery/node_addressing.hpp"

namespace glowmere::discovery {
namespace {

bool is_v4(const platform::InterfaceAddress& a) { return a.family == platform::InterfaceAddress::Family::IPv4; }

}  // namespace

std::uint32_t own_address_for(std::uint32_t poller, const InterfaceList& interfaces) {
    if (!interfaces) return 0;
    for (const auto& a : *interfaces) {
        if (!is_v4(a)) continue;
        if (((a.address ^ poller) & a.netmask.value_or(0)) == 0) return a.address;
    }
    return 0;
}

std::optional<std::uint32_t> broadcast_address_for(std::uint32_t own, const InterfaceList& interfaces) {
    if (!interfaces) return std::nullopt;
    for (const auto& a : *interfaces) {
        if (!is_v4(a) || a.address != own) continue;
        if (a.broadcast) return a.broadcast;
        return own | ~a.netmask.value_or(0);
    }
    return std::nullopt;
}

std::vector<std::string> own_address_texts(const InterfaceList& interfaces) {
    std::vector<std::string> texts;
    if (!interfaces) return texts;
    for (const auto& a : *interfaces)
        if (is_v4(a)) texts.push_back(platform::ipv4_text(a.address));
    return texts;
}

}  // namespace glowmere::discovery
