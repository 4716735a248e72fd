#pragma once

// The TPM2.net output node for one target: owns its socket (through the
// datagram-socket interface), its destination and one staged datagram per
// output it sends each frame, with all that output's fixtures.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "protocol/datagram_socket.hpp"
#include "protocol/endpoint.hpp"
#include "protocol/send_batch.hpp"
#include "protocol/packet_send_status.hpp"
#include "util/result.hpp"

namespace glowmere::protocol {

class Tpm2NetSender final : public StagedSender {
public:
    // Binds to 0.0.0.0:0 and goes non-blocking; logs INFO (target
    // "udp_protocol") "UDP protocol sender created: <target> (protocol: Tpm2)".
    static util::Result<std::unique_ptr<Tpm2NetSender>> create(
        const std::string& target, std::shared_ptr<platform::Clock> clock = std::make_shared<platform::SystemClock>());

    // Over a socket that is ready to send (no log line).
    Tpm2NetSender(const std::string& target, std::unique_ptr<DatagramSocket> socket,
                  std::shared_ptr<platform::Clock> clock);

    const std::string& target() const { return target_; }
    std::uint16_t local_port() const;

    // The outputs sent each frame, in order: clear_stage drops them,
    // stage_output adds one whose payload holds up to `payload_capacity`
    // bytes without allocating, and returns its slot. Allocates; payload
    // references taken before may move.
    void clear_stage() { outputs_.clear(); }
    std::size_t stage_output(std::size_t payload_capacity);
    std::size_t staged_count() const { return outputs_.size(); }
    // The slot's payload, refilled by the mapping before each frame.
    std::vector<std::uint8_t>& payload(std::size_t slot) { return outputs_[slot].payload; }
    // How the slot's datagram fared in the last frame.
    PacketSendStatus status(std::size_t slot) const { return outputs_[slot].status; }

    // Each output's payload goes as one TPM2.net frame to the target.
    void begin_frame() override;
    bool stage_round(SendBatch& batch) override;
    void settle_round(const SendBatch& batch) override;

    // "UDP Send fehlgeschlagen (<target>): <error>".
    std::string error_text(const PacketSendStatus& status) const;

private:
    struct Output {
        std::vector<std::uint8_t> payload;
        std::vector<std::uint8_t> packet;  // header and payload, written when staged
        PacketSendStatus status;
        bool staged = false;
    };

    std::string target_;
    std::unique_ptr<DatagramSocket> socket_;
    Endpoint endpoint_;  // split once: resolving again must not allocate per packet
    std::vector<Output> outputs_;
    std::size_t round_first_in_batch_ = 0;
    bool frame_staged_ = false;
};

}  // namespace glowmere::protocol
