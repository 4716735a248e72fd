#include "protocol/udp_socket.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/ip.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "util/os_error.hpp"

namespace glowmere::protocol {

namespace {

util::Status errno_status() { return util::Err(os_error_text(errno)); }

}  // namespace

std::string os_error_text(int error_number) {
    return fmt::format("{} (os error {})", util::os_error_text(error_number), error_number);
}

UdpSocket::~UdpSocket() { close(); }

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

util::Result<UdpSocket> UdpSocket::open() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return util::Err(os_error_text(errno));
    return UdpSocket(fd);
}

void UdpSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int UdpSocket::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

util::Status UdpSocket::bind(const sockaddr_in& address) {
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return errno_status();
    return util::Ok();
}

util::Status UdpSocket::set_broadcast(bool on) {
    const int value = on ? 1 : 0;
    if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value)) != 0) return errno_status();
    return util::Ok();
}

util::Status UdpSocket::set_reuse_address(bool on) {
    const int value = on ? 1 : 0;
    if (setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &value, sizeof(value)) != 0) return errno_status();
    return util::Ok();
}

util::Status UdpSocket::set_reuse_port(bool on) {
    const int value = on ? 1 : 0;
    if (setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &value, sizeof(value)) != 0) return errno_status();
    return util::Ok();
}

util::Status UdpSocket::set_non_blocking() {
    const int flags = fcntl(fd_, F_GETFL, 0);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) return errno_status();
    return util::Ok();
}

util::Status UdpSocket::set_multicast_interface(const in_addr& interface_address) {
    if (setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &interface_address, sizeof(interface_address)) != 0)
        return errno_status();
    return util::Ok();
}

util::Status UdpSocket::set_multicast_ttl(int ttl) {
    if (setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl)) != 0) return errno_status();
    return util::Ok();
}

util::Status UdpSocket::join_multicast_group(const in_addr& group, const in_addr& interface_address) {
    ip_mreq request{};
    request.imr_multiaddr = group;
    request.imr_interface = interface_address;
    if (setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)) != 0) return errno_status();
    return util::Ok();
}

util::Status UdpSocket::connect(const sockaddr_in& address) {
    for (;;) {
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            return util::Ok();
        if (errno != EINTR) return errno_status();
    }
}

sockaddr_in UdpSocket::local_address() const {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

int UdpSocket::send(std::span<const std::uint8_t> datagram) {
    for (;;) {
        if (::send(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL) >= 0) return 0;
        if (errno != EINTR) return errno;
    }
}

int UdpSocket::send_to(std::span<const std::uint8_t> datagram, const sockaddr_in& address) {
    for (;;) {
        if (::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&address), sizeof(address)) >= 0)
            return 0;
        if (errno != EINTR) return errno;
    }
}

void UdpSocket::send_many(std::span<OutgoingDatagram> datagrams) {
    // On the stack: a frame's batches allocate nothing.
    mmsghdr headers[kSendBatch];
    iovec vectors[kSendBatch];
    while (!datagrams.empty()) {
        const std::size_t n = std::min(datagrams.size(), kSendBatch);
        for (std::size_t k = 0; k < n; ++k) {
            OutgoingDatagram& d = datagrams[k];
            d.error = 0;
            vectors[k] = {const_cast<std::uint8_t*>(d.bytes.data()), d.bytes.size()};
            headers[k] = {};
            headers[k].msg_hdr.msg_iov = &vectors[k];
            headers[k].msg_hdr.msg_iovlen = 1;
            if (d.to) {
                headers[k].msg_hdr.msg_name = const_cast<sockaddr_in*>(d.to);
                headers[k].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            }
        }
        // The kernel stops at the first datagram that fails and, when some
        // went before it, reports only their count: that datagram is offered
        // again on its own call, which then says why it fails. None goes out twice.
        std::size_t done = 0;
        while (done < n) {
            const int sent = ::sendmmsg(fd_, headers + done, static_cast<unsigned>(n - done), MSG_NOSIGNAL);
            if (sent > 0) {
                done += static_cast<std::size_t>(sent);
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else {
                datagrams[done++].error = sent < 0 ? errno : EAGAIN;
            }
        }
        datagrams = datagrams.subspan(n);
    }
}

}  // namespace glowmere::protocol
