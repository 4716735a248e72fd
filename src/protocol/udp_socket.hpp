#pragma once

// A non-copyable owner of one IPv4 UDP socket. Closing happens in the
// destructor, so removing a sender closes its socket.

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/datagram_socket.hpp"
#include "util/result.hpp"

namespace glowmere::protocol {

// The text of an errno value, e.g. "Connection refused (os error 111)".
std::string os_error_text(int error_number);

class UdpSocket final : public DatagramSocket {
public:
    UdpSocket() = default;
    explicit UdpSocket(int fd) : fd_(fd) {}
    ~UdpSocket() override;
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // A new IPv4 datagram socket.
    static util::Result<UdpSocket> open();

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();
    // Gives up ownership (to hand the socket to the async run time).
    int release();

    util::Status bind(const sockaddr_in& address);
    util::Status set_broadcast(bool on);
    util::Status set_reuse_address(bool on);
    util::Status set_reuse_port(bool on);
    util::Status set_non_blocking();
    util::Status set_multicast_interface(const in_addr& interface_address);
    util::Status set_multicast_ttl(int ttl);
    util::Status join_multicast_group(const in_addr& group, const in_addr& interface_address);
    // Retries when interrupted by a signal.
    util::Status connect(const sockaddr_in& address) override;
    sockaddr_in local_address() const override;

    // One datagram; the result is 0 on success or the errno of the failure.
    int send(std::span<const std::uint8_t> datagram) override;
    int send_to(std::span<const std::uint8_t> datagram, const sockaddr_in& address) override;
    // Through sendmmsg: one system call for up to kSendBatch datagrams. Runs
    // of equal-sized datagrams to one destination go as one segmented send
    // (UDP_SEGMENT, up to kMaxSegments each): the kernel takes them through
    // its stack once and cuts them into the same datagrams just before they
    // leave. A path that refuses segmentation turns it off for the socket,
    // and those datagrams go one by one.
    void send_many(std::span<OutgoingDatagram> datagrams) override;
    bool segmenting() const { return segmenting_.load(std::memory_order_relaxed); }

    static constexpr std::size_t kSendBatch = 256;
    static constexpr std::size_t kMaxSegments = 64;

private:
    void settle_failed_group(std::span<OutgoingDatagram> group, int error);

    int fd_ = -1;
    std::atomic<bool> segmenting_{true};
};

}  // namespace glowmere::protocol
