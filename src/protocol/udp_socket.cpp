#include "protocol/udp_socket.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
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

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_), segmenting_(other.segmenting()) { other.fd_ = -1; }

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        segmenting_.store(other.segmenting(), std::memory_order_relaxed);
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
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return util::Ok();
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
        if (::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                     sizeof(address)) >= 0)
            return 0;
        if (errno != EINTR) return errno;
    }
}

namespace {

#ifndef UDP_SEGMENT
constexpr int UDP_SEGMENT = 103;  // linux/udp.h, older C library headers lack it
#endif

// Largest datagram worth segmenting: one that fits an Ethernet frame
// whole, so no path MTU can make the segmented send fail where single sends
// would not.
constexpr std::size_t kMaxSegmentSize = 1500 - 28;
constexpr std::size_t kMaxSegmentedBytes = 65535 - 28;

bool same_destination(const OutgoingDatagram& a, const OutgoingDatagram& b) {
    if (!a.to || !b.to) return a.to == b.to;
    return a.to->sin_addr.s_addr == b.to->sin_addr.s_addr && a.to->sin_port == b.to->sin_port;
}

// Errors with which a path refuses a segmented send that single sends pass.
bool refuses_segmentation(int error) {
    return error == EIO || error == EINVAL || error == EMSGSIZE || error == ENOPROTOOPT || error == EOPNOTSUPP;
}

constexpr std::size_t kControlSize = CMSG_SPACE(sizeof(std::uint16_t));

// Asks the kernel to cut the message's bytes into datagrams of `size` bytes.
void set_segment_size(msghdr& message, unsigned char (&control_space)[kControlSize], std::size_t size) {
    message.msg_control = control_space;
    message.msg_controllen = kControlSize;
    cmsghdr* control = CMSG_FIRSTHDR(&message);
    control->cmsg_level = SOL_UDP;
    control->cmsg_type = UDP_SEGMENT;
    control->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
    const auto segment_size = static_cast<std::uint16_t>(size);
    std::memcpy(CMSG_DATA(control), &segment_size, sizeof(segment_size));
}

// One segmented send of `group` (equal sizes, one destination): 0 or errno.
int send_segmented(int fd, std::span<OutgoingDatagram> group) {
    iovec vectors[UdpSocket::kMaxSegments];
    for (std::size_t j = 0; j < group.size(); ++j)
        vectors[j] = {const_cast<std::uint8_t*>(group[j].bytes.data()), group[j].bytes.size()};
    alignas(cmsghdr) unsigned char control_space[kControlSize] = {};
    msghdr message{};
    message.msg_iov = vectors;
    message.msg_iovlen = group.size();
    if (group[0].to) {
        message.msg_name = const_cast<sockaddr_in*>(group[0].to);
        message.msg_namelen = sizeof(sockaddr_in);
    }
    set_segment_size(message, control_space, group[0].bytes.size());
    for (;;) {
        if (::sendmsg(fd, &message, MSG_NOSIGNAL) >= 0) return 0;
        if (errno != EINTR) return errno;
    }
}

}  // namespace

void UdpSocket::send_many(std::span<OutgoingDatagram> datagrams) {
    // On the stack: a frame's batches allocate nothing.
    mmsghdr headers[kSendBatch];
    iovec vectors[kSendBatch];
    alignas(cmsghdr) unsigned char controls[kSendBatch][kControlSize];
    std::size_t first[kSendBatch];  // each message's first datagram and count
    std::size_t count[kSendBatch];

    while (!datagrams.empty()) {
        const std::size_t n = std::min(datagrams.size(), kSendBatch);
        const bool segment = segmenting();
        std::size_t messages = 0;
        for (std::size_t k = 0; k < n;) {
            const OutgoingDatagram& d = datagrams[k];
            const std::size_t size = d.bytes.size();
            std::size_t run = 1;
            if (segment && size > 0 && size <= kMaxSegmentSize) {
                const std::size_t most = std::min(kMaxSegments, kMaxSegmentedBytes / size);
                while (k + run < n && run < most && datagrams[k + run].bytes.size() == size &&
                       same_destination(d, datagrams[k + run]))
                    ++run;
            }
            mmsghdr& header = headers[messages];
            header = {};
            header.msg_hdr.msg_iov = &vectors[k];
            header.msg_hdr.msg_iovlen = run;
            if (d.to) {
                header.msg_hdr.msg_name = const_cast<sockaddr_in*>(d.to);
                header.msg_hdr.msg_namelen = sizeof(sockaddr_in);
            }
            if (run > 1) set_segment_size(header.msg_hdr, controls[messages], size);
            for (std::size_t j = k; j < k + run; ++j) {
                datagrams[j].error = 0;
                vectors[j] = {const_cast<std::uint8_t*>(datagrams[j].bytes.data()), datagrams[j].bytes.size()};
            }
            first[messages] = k;
            count[messages] = run;
            ++messages;
            k += run;
        }

        // The kernel stops at the first message that fails and, when some
        // went before it, reports only their count: that message is offered
        // again on its own call, which then says why it fails. None goes out twice.
        std::size_t done = 0;
        while (done < messages) {
            const int sent = ::sendmmsg(fd_, headers + done, static_cast<unsigned>(messages - done), MSG_NOSIGNAL);
            if (sent > 0) {
                done += static_cast<std::size_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            const int error = sent < 0 ? errno : EAGAIN;
            settle_failed_group(datagrams.subspan(first[done], count[done]), error);
            ++done;
        }
        datagrams = datagrams.subspan(n);
    }
}

// A failed segmented send says nothing about its later datagrams: an error
// such as a refused port reported from an earlier packet, or a full buffer,
// costs single sends one datagram per attempt. So the first datagram takes
// the error and the rest are tried again, as single sends would be.
void UdpSocket::settle_failed_group(std::span<OutgoingDatagram> group, int error) {
    while (true) {
        if (group.size() > 1 && refuses_segmentation(error)) {
            segmenting_.store(false, std::memory_order_relaxed);
            DatagramSocket::send_many(group);  // one by one
            return;
        }
        group[0].error = error;
        group = group.subspan(1);
        if (group.empty()) return;
        if (group.size() == 1 || !segmenting()) {
            DatagramSocket::send_many(group);  // one by one
            return;
        }
        error = send_segmented(fd_, group);
        if (error == 0) return;
    }
}

}  // namespace glowmere::protocol
