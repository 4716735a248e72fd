/*
 * Walks the linked list that getifaddrs returns and copies each entry with an address into a value
 * of its own, so the result outlives the system's list. Entries other than IPv4 keep just their
 * name and family.
 */
#include "platform/network_interfaces.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "util/os_error.hpp"

namespace glowmere::platform {
namespace {

// Gives nothing for a null pointer or another family, so callers can pass an optional netmask or
// broadcast pointer unchecked.
std::optional<std::uint32_t> ipv4_of(const sockaddr* address) {
    if (address == nullptr || address->sa_family != AF_INET) return std::nullopt;
    sockaddr_in in{};
    // Copying avoids reading the generic sockaddr through a pointer of another type.
    std::memcpy(&in, address, sizeof(in));
    return ntohl(in.sin_addr.s_addr);
}

}  // namespace

util::Result<std::vector<InterfaceAddress>> list_interface_addresses() {
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) return util::Err(util::os_error_text(errno));
    // Frees the list on every way out, also when growing the vector throws.
    std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> list(raw, ::freeifaddrs);

    std::vector<InterfaceAddress> out;
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        // Entries without an address (interfaces that are down) list nothing.
        if (entry->ifa_addr == nullptr) continue;
        InterfaceAddress item;
        item.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        switch (entry->ifa_addr->sa_family) {
            case AF_INET: item.family = InterfaceAddress::Family::IPv4; break;
            case AF_INET6: item.family = InterfaceAddress::Family::IPv6; break;
            default: item.family = InterfaceAddress::Family::Other; break;
        }
        if (item.family == InterfaceAddress::Family::IPv4) {
            item.address = *ipv4_of(entry->ifa_addr);
            item.netmask = ipv4_of(entry->ifa_netmask);
            // The flag comes first because on Linux this field shares its storage with the peer
            // address of a point-to-point link.
            if ((entry->ifa_flags & IFF_BROADCAST) != 0) item.broadcast = ipv4_of(entry->ifa_broadaddr);
            // When the kernel holds no broadcast address for this address,
            // glibc hands back the address itself: that is no broadcast.
            if (item.broadcast && *item.broadcast == item.address) item.broadcast.reset();
        }
        out.push_back(std::move(item));
    }
    return out;
}

std::string ipv4_text(std::uint32_t address) {
    // Goes from the highest byte down: 0x7F000001 gives 127, 0, 0 and 1.
    return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace glowmere::platform
