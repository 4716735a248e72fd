#pragma once

// What a sender needs of a UDP socket. The node owns one through this
// interface, so tests can hand it a recording socket and check every byte.

#include <netinet/in.h>

#include <cstdint>
#include <span>

#include "util/result.hpp"

namespace glowmere::protocol {

// One datagram of a batch: its bytes, where it goes (null: the connected
// peer) and, after the send, 0 or the errno of its failure.
struct OutgoingDatagram {
    std::span<const std::uint8_t> bytes;
    const sockaddr_in* to = nullptr;
    int error = 0;
};

class DatagramSocket {
public:
    virtual ~DatagramSocket() = default;

    // Later sends without an address go to `address`.
    virtual util::Status connect(const sockaddr_in& address) = 0;
    // One datagram; the result is 0 on success or the errno of the failure.
    virtual int send(std::span<const std::uint8_t> datagram) = 0;
    virtual int send_to(std::span<const std::uint8_t> datagram, const sockaddr_in& address) = 0;
    virtual sockaddr_in local_address() const = 0;

    // Every datagram once, in order, each with its own outcome. A socket that
    // can hand the kernel many at once overrides this.
    virtual void send_many(std::span<OutgoingDatagram> datagrams) {
        for (auto& d : datagrams) d.error = d.to ? send_to(d.bytes, *d.to) : send(d.bytes);
    }
};

}  // namespace glowmere::protocol
