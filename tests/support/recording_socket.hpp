#pragma once

// A datagram socket that keeps what a sender hands it, for tests that check
// the bytes on the wire exactly. Nothing reaches the network.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/datagram_socket.hpp"

namespace glowmere::testing {

class RecordingSocket final : public protocol::DatagramSocket {
public:
    struct Datagram {
        sockaddr_in to{};
        std::vector<std::uint8_t> bytes;
    };

    util::Status connect(const sockaddr_in& address) override {
        connected = address;
        return util::Ok();
    }
    int send(std::span<const std::uint8_t> datagram) override {
        if (!connected) return 89;  // EDESTADDRREQ
        return send_to(datagram, *connected);
    }
    int send_to(std::span<const std::uint8_t> datagram, const sockaddr_in& address) override {
        if (fail_with != 0) return fail_with;
        sent.push_back({address, {datagram.begin(), datagram.end()}});
        return 0;
    }
    sockaddr_in local_address() const override { return {}; }

    std::optional<sockaddr_in> connected;
    std::vector<Datagram> sent;
    int fail_with = 0;  // an errno every send returns while set
};

}  // namespace glowmere::testing
