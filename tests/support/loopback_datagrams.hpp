#pragma once

// Datagrams sent by hand to a UDP server on loopback: bytes a real client
// would not send (broken or nested OSC), or more of them than it would.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace glowmere::test {

// Sends the datagrams in order from one socket to 127.0.0.1:`port`, pausing
// for a millisecond after every hundredth so the receiving socket can drain.
inline void send_datagrams(std::uint16_t port, const std::vector<std::string>& datagrams) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        ::sendto(fd, datagrams[i].data(), datagrams[i].size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (i % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
}

inline void send_datagram(std::uint16_t port, const std::string& bytes) { send_datagrams(port, {bytes}); }

}  // namespace glowmere::test
