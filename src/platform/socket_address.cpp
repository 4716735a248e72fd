/*
 * Turns address text into IP addresses in two steps. `split_host_port` only cuts the string and
 * checks the port; its result goes to `resolve_host`, which tries the host as a literal and asks
 * the system resolver when that fails. No state is kept between calls, and failures come back as
 * error results.
 */
#include "platform/socket_address.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace glowmere::platform {

util::Result<HostPort> split_host_port(std::string_view text) {
    // The last colon, because IPv6 hosts contain colons: `[::1]:8080` gives `[::1]` and 8080.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return util::Err(std::string("invalid socket address"));
    std::string_view host = text.substr(0, colon);
    const std::string_view port_text = text.substr(colon + 1);
    std::uint16_t port = 0;
    // The 16-bit target makes 65536 fail as out of range; the `end` check refuses trailing text
    // such as `80x`.
    const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (port_text.empty() || ec != std::errc() || end != port_text.data() + port_text.size())
        return util::Err(std::string("invalid port value"));
    // The size check keeps `front()` and `back()` off an empty host, which `:80` produces and
    // which is passed on as it is.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return HostPort{std::string(host), port};
}

util::Result<std::vector<boost::asio::ip::address>> resolve_host(const HostPort& host_port) {
    boost::system::error_code ec;
    const auto literal = boost::asio::ip::make_address(host_port.host, ec);
    if (!ec) return std::vector<boost::asio::ip::address>{literal};

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host_port.host.c_str(), nullptr, &hints, &found);
    if (rc != 0) {
        if (rc == EAI_NONAME || rc == EAI_NODATA) return util::Err(std::string(kNoAddressesText));
        return util::Err(std::string(::gai_strerror(rc)));
    }
    // Frees the list on each way out below, also when growing the vector throws.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    std::vector<boost::asio::ip::address> addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        boost::asio::ip::address address;
        if (a->ai_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            boost::asio::ip::address_v4::bytes_type bytes;
            // Network byte order on both sides, so the bytes are copied without swapping.
            std::copy_n(reinterpret_cast<const unsigned char*>(&in->sin_addr), 4, bytes.begin());
            address = boost::asio::ip::address_v4(bytes);
        } else if (a->ai_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            boost::asio::ip::address_v6::bytes_type bytes;
            std::copy_n(reinterpret_cast<const unsigned char*>(&in6->sin6_addr), 16, bytes.begin());
            // The scope id tells apart equal link-local addresses on different interfaces.
            address = boost::asio::ip::address_v6(bytes, in6->sin6_scope_id);
        } else {
            continue;
        }
        // Keeps the first of equal addresses, so the resolver's order stands.
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
    }
    if (addresses.empty()) return util::Err(std::string(kNoAddressesText));
    return addresses;
}

}  // namespace glowmere::platform
