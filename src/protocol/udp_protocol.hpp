#pragma once

// The UDP output node of a TPM2.net device: owns the socket and the packet
// buffer; one datagram per frame with all the device's fixtures.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/output_kinds.hpp"
#include "protocol/send_status.hpp"
#include "protocol/target_address.hpp"
#include "protocol/udp_socket.hpp"
#include "util/result.hpp"

namespace glowmere::protocol {

class UdpProtocolSender {
public:
    // Binds to 0.0.0.0:0 and goes non-blocking; logs INFO (target
    // "udp_protocol") "UDP protocol sender created: <target> (protocol: <p>)".
    static util::Result<std::unique_ptr<UdpProtocolSender>> create(const std::string& target,
                                                                   OutputProtocol protocol);

    const std::string& target() const { return target_; }
    OutputProtocol protocol() const { return protocol_; }
    std::uint16_t local_port() const;

    // Sends the payload as one TPM2.net frame to the target.
    SendStatus send(std::span<const std::uint8_t> payload);

    // "UDP Send fehlgeschlagen (<target>): <error>" or
    // "Protokoll <p> wird ueber UDP nicht unterstuetzt".
    std::string error_text(const SendStatus& status) const;

private:
    UdpProtocolSender(std::string target, OutputProtocol protocol, UdpSocket socket);
    void try_resolve();

    std::string target_;
    TargetAddress host_port_;  // split once: resolving again must not allocate per packet
    bool numeric_host_;        // a dotted quad never resolves differently
    OutputProtocol protocol_;
    UdpSocket socket_;
    std::optional<sockaddr_in> address_;
    std::string resolve_error_;
    std::chrono::steady_clock::time_point last_resolve_{};
    std::vector<std::uint8_t> packet_;
};

}  // namespace glowmere::protocol
