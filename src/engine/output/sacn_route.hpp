#pragma once

// The route of one planned sACN universe.

#include <cstdint>
#include <memory>

#include "engine/output/output_config.hpp"
#include "engine/output/route_interface.hpp"
#include "engine/output/universe_route.hpp"
#include "protocol/sacn_sender.hpp"

namespace glowmere::engine {

struct SacnRoute : UniverseRoute<PlannedSacnUniverse, protocol::SacnSender> {
    static constexpr OutputProtocol kProtocol = OutputProtocol::Sacn;
    static constexpr bool kFollowsInterface = true;
    static constexpr std::uint64_t kLogFailuresEvery = 300;

    // A multicast target shares the socket of the pool's multicast senders.
    static std::unique_ptr<Sender> make_sender(const Plan& plan, const SenderSetup& setup);
    // A kept sender sends the new priority from now on and says so as its creation did.
    static void retune(Sender& sender, const Plan& plan, const SenderSetup& setup);
    void stage() { slot = sender->stage_universe(plan->universe, plan->priority); }
    // An error; a route without a sender stays silent.
    void log_send_failure() const;
};

}  // namespace glowmere::engine
