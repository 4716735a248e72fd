#pragma once

// The route of one planned TPM2.net output: every fixture's bytes in one
// payload, refilled each frame.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/output/fixture_mapper.hpp"
#include "engine/output/output_config.hpp"
#include "engine/output/route_interface.hpp"
#include "protocol/tpm2net_sender.hpp"

namespace glowmere::engine {

struct Tpm2NetRoute {
    using Plan = PlannedTpm2NetOutput;
    using Sender = protocol::Tpm2NetSender;
    static constexpr OutputProtocol kProtocol = OutputProtocol::Tpm2;
    static constexpr bool kFollowsInterface = false;
    static constexpr std::uint64_t kLogFailuresEvery = 60;

    const Plan* plan = nullptr;
    Sender* sender = nullptr;
    std::size_t slot = 0;
    std::vector<std::uint8_t>* payload = nullptr;  // the sender's staged payload, or `unsent`
    std::unique_ptr<std::vector<std::uint8_t>> unsent;

    static std::unique_ptr<Sender> make_sender(const Plan& plan, const SenderSetup& setup);
    static void retune(Sender&, const Plan&, const SenderSetup&) {}
    void stage();
    void bind();
    void map(std::span<const LinRgba> pixels);
    MonitoredBytes monitored() const { return {0, *payload}; }
    // A warning, also for a route without a sender.
    void log_send_failure() const;
};

}  // namespace glowmere::engine
