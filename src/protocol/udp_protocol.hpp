#pragma once

// The UDP output node of a TPM2.net device: owns its socket (through the
// datagram-socket interface) and the packet buffer; one datagram per frame
// with all the device's fixtures.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "protocol/datagram_socket.hpp"
#include "protocol/endpoint.hpp"
#include "protocol/output_kinds.hpp"
#include "protocol/send_status.hpp"
#include "util/result.hpp"

namespace glowmere::protocol {

class UdpProtocolSender {
public:
    // Binds to 0.0.0.0:0 and goes non-blocking; logs INFO (target
    // "udp_protocol") "UDP protocol sender created: <target> (protocol: <p>)".
    static util::Result<std::unique_ptr<UdpProtocolSender>> create(
        const std::string& target, OutputProtocol protocol,
        std::shared_ptr<platform::Clock> clock = std::make_shared<platform::SystemClock>());

    // Over a socket that is ready to send (no log line).
    UdpProtocolSender(const std::string& target, OutputProtocol protocol, std::unique_ptr<DatagramSocket> socket,
                      std::shared_ptr<platform::Clock> clock);

    const std::string& target() const { return target_; }
    OutputProtocol protocol() const { return protocol_; }
    std::uint16_t local_port() const;

    // Sends the payload as one TPM2.net frame to the target.
    SendStatus send(std::span<const std::uint8_t> payload);

    // "UDP Send fehlgeschlagen (<target>): <error>" or
    // "Protokoll <p> wird ueber UDP nicht unterstuetzt".
    std::string error_text(const SendStatus& status) const;

private:
    std::string target_;
    OutputProtocol protocol_;
    std::unique_ptr<DatagramSocket> socket_;
    Endpoint endpoint_;  // split once: resolving again must not allocate per packet
    std::vector<std::uint8_t> packet_;
};

}  // namespace glowmere::protocol
