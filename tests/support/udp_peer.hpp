/*
 * Wraps one IPv4 UDP socket whose descriptor lives exactly as long as its object. Construction
 * sets the options, binds and reads back the real port, so a test can hand out port() at once.
 * Sending and receiving then share that socket, which means replies to a sent datagram come back
 * to the same peer. Setup errors and unusable addresses throw, while a receive that gets nothing
 * returns an empty optional.
 */
#pragma once

// A plain blocking UDP socket for tests that play the other side: a poller,
// a fake Art-Net node or a fake Advatek controller. Bound where the test
// says, it sends to any IPv4 address and receives with a time limit.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace glowmere::test {

struct PeerDatagram {
    // Exactly the received payload; empty for a datagram without data.
    std::vector<std::uint8_t> bytes;
    std::string sender_ip;
    // In host byte order, so it can go straight back into send_to for a reply.
    std::uint16_t sender_port = 0;
};

class UdpPeer {
public:
    struct Options {
        std::string address = "127.0.0.1";
        std::uint16_t port = 0;  // 0: one the system picks
        bool reuse_address = false;
        bool reuse_port = false;
        bool broadcast = false;
    };

    explicit UdpPeer(const Options& options) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket");
        const int on = 1;
        // The reuse options have to be set before bind, because that is when the system checks for
        // address conflicts.
        if (options.reuse_address) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (options.reuse_port) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
        // Without this option Linux refuses a send to a broadcast address.
        if (options.broadcast) ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
        const sockaddr_in a = address_of(options.address, options.port);
        // The destructor does not run for an object whose constructor throws, so a failed bind
        // closes the descriptor here.
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0) {
            ::close(fd_);
            throw std::runtime_error("bind " + options.address + ":" + std::to_string(options.port));
        }
        // With port 0 the system chooses the port during bind, so the real number is only known by
        // asking the socket afterwards.
        sockaddr_in bound{};
        socklen_t length = sizeof(bound);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length);
        port_ = ntohs(bound.sin_port);
    }
    UdpPeer() : UdpPeer(Options{}) {}
    ~UdpPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would hold the same descriptor and close it a second time.
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    // The descriptor stays owned by the peer; callers must not close it.
    int fd() const { return fd_; }
    std::uint16_t port() const { return port_; }

    // Joins a multicast group on the interface with the given address and
    // sends multicast through it.
    void join(const std::string& group, const std::string& interface_address) {
        ip_mreq request{};
        ::inet_pton(AF_INET, group.c_str(), &request.imr_multiaddr);
        ::inet_pton(AF_INET, interface_address.c_str(), &request.imr_interface);
        if (::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)) != 0)
            throw std::runtime_error("join " + group);
        ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &request.imr_interface, sizeof(request.imr_interface));
    }

    // True means the system accepted the whole datagram, not that it arrived. An ip that is not a
    // dotted IPv4 address throws instead of returning false.
    bool send_to(const std::string& ip, std::uint16_t port, std::span<const std::uint8_t> bytes) const {
        const sockaddr_in a = address_of(ip, port);
        return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) ==
               static_cast<ssize_t>(bytes.size());
    }

    std::optional<PeerDatagram> receive(int timeout_ms = 2000) const {
        pollfd p{fd_, POLLIN, 0};
        // poll gives 0 on timeout and a negative value on error; both come back as no datagram.
        if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
        PeerDatagram d;
        // Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is cut off.
        // The buffer shrinks to the received length below.
        d.bytes.resize(65536);
        sockaddr_in from{};
        socklen_t length = sizeof(from);
        const ssize_t n =
            ::recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) return std::nullopt;
        d.bytes.resize(static_cast<std::size_t>(n));
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
        d.sender_ip = text;
        d.sender_port = ntohs(from.sin_port);
        return d;
    }

    static sockaddr_in address_of(const std::string& ip, std::uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        // inet_pton takes only numeric dotted addresses, so a host name such as "localhost"
        // throws.
        if (::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1) throw std::runtime_error("address " + ip);
        return a;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace glowmere::test
