/*
 * Splits a key into host and port without any lookup, and turns host and port into an IPv4 socket
 * address, asking the resolver only when the host is not numeric. A bad port falls back to the
 * default, while a bad host comes back as an error from parsing or resolving. Ports change to
 * network order on entering a sockaddr_in and back when it is printed.
 */
#include "protocol/target_address.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

#include <fmt/format.h>

namespace glowmere::protocol {

namespace {

// Decimal 0..65535 with an optional leading '+'.
bool parse_port(std::string_view text, std::uint16_t& port) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Five characters at most keep value at 99999 or below, so it cannot overflow before the range
    // check; 00080 passes as 80, 000080 fails.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

std::string TargetAddress::key() const { return fmt::format("{}:{}", host, port); }

TargetAddress split_target_key(std::string_view key, std::uint16_t default_port) {
    TargetAddress target;
    const auto colon = key.rfind(':');
    if (colon == std::string_view::npos) {
        target.host = std::string(key);
        target.port = default_port;
        return target;
    }
    target.host = std::string(key.substr(0, colon));
    target.port_given = parse_port(key.substr(colon + 1), target.port);
    if (!target.port_given) target.port = default_port;
    return target;
}

util::Result<sockaddr_in> parse_ipv4(const std::string& host, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return util::Err("invalid IPv4 address syntax");
    return address;
}

util::Result<sockaddr_in> resolve_ipv4(const std::string& host, std::uint16_t port) {
    if (auto numeric = parse_ipv4(host, port)) return numeric;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0) return util::Err(std::string(gai_strerror(rc)));
    sockaddr_in address{};
    // The hints allow AF_INET only, so the first result holds a sockaddr_in; it is copied out
    // before the list is freed.
    std::memcpy(&address, found->ai_addr, sizeof(address));
    freeaddrinfo(found);
    // No service was passed to getaddrinfo, so the port is filled in here.
    address.sin_port = htons(port);
    return address;
}

std::string format_socket_address(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    return fmt::format("{}:{}", text, ntohs(address.sin_port));
}

}  // namespace glowmere::protocol
