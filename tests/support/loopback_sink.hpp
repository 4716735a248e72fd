#pragma once

// UDP sockets on 127.0.0.1 with a port of the kernel's choice, for benchmarks
// that send real packets without leaving the machine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace glowmere::testing {

// A socket bound to 127.0.0.1; `port` gets the port the kernel chose.
inline int bind_loopback_udp(std::uint16_t& port, int type_flags = 0) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | type_flags, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t n = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}

// A bound socket that is never read: the kernel drops what does not fit,
// the sender's cost is the same.
class LoopbackSink {
public:
    LoopbackSink() {
        std::uint16_t port = 0;
        fd_ = bind_loopback_udp(port);
        target_ = "127.0.0.1:" + std::to_string(port);
    }
    ~LoopbackSink() { ::close(fd_); }
    LoopbackSink(const LoopbackSink&) = delete;
    LoopbackSink& operator=(const LoopbackSink&) = delete;
    const std::string& target() const { return target_; }

private:
    int fd_ = -1;
    std::string target_;
};

}  // namespace glowmere::testing
