#pragma once

// What a sender needs of a UDP socket. The node owns one through this
// interface, so tests can hand it a recording socket and check every byte.

#include <netinet/in.h>

#include <cstdint>
#include <span>

#include "util/result.hpp"

namespace glowmere::protocol {

class DatagramSocket {
public:
    virtual ~DatagramSocket() = default;

    // Later sends without an address go to `address`.
    virtual util::Status connect(const sockaddr_in& address) = 0;
    // One datagram; the result is 0 on success or the errno of the failure.
    virtual int send(std::span<const std::uint8_t> datagram) = 0;
    virtual int send_to(std::span<const std::uint8_t> datagram, const sockaddr_in& address) = 0;
    virtual sockaddr_in local_address() const = 0;
};

}  // namespace glowmere::protocol
