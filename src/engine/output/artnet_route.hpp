#pragma once

// The route of one planned Art-Net universe.

#include <cstdint>
#include <memory>

#include "engine/output/output_config.hpp"
#include "engine/output/route_interface.hpp"
#include "engine/output/universe_route.hpp"
#include "protocol/artnet_sender.hpp"

namespace glowmere::engine {

struct ArtNetRoute : UniverseRoute<PlannedArtNetUniverse, protocol::ArtNetSender> {
    static constexpr OutputProtocol kProtocol = OutputProtocol::ArtNet;
    static constexpr bool kFollowsInterface = true;
    static constexpr std::uint64_t kLogFailuresEvery = 300;

    static std::unique_ptr<Sender> make_sender(const Plan& plan, const SenderSetup& setup);
    static void retune(Sender&, const Plan&, const SenderSetup&) {}
    void stage() { slot = sender->stage_universe(plan->universe); }
    // An error; a route without a sender stays silent (its sender's creation was logged).
    void log_send_failure() const;
};

}  // namespace glowmere::engine
