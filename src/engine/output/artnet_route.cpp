/*
 * Creates the sender for an Art-Net universe route and logs its failed sends.
 */
#include "engine/output/artnet_route.hpp"

#include "protocol/target_address.hpp"
#include "util/log.hpp"

namespace glowmere::engine {

std::unique_ptr<protocol::ArtNetSender> ArtNetRoute::make_sender(const Plan& plan, const SenderSetup& setup) {
    const auto target = protocol::split_target_key(plan.target, protocol::kArtNetPort);
    log::info("render_loop", "ArtNet sender: target={} interface={}", target.key(), setup.interface_text);
    auto sender = protocol::ArtNetSender::create(target, setup.network_interface, setup.clock);
    if (sender) return std::move(sender).value();
    log::error("render_loop", "ArtNet sender connect failed ({}): {}", target.key(), sender.error());
    // The null result leaves the route without a sender, which log_send_failure then takes as
    // nothing to report.
    return nullptr;
}

void ArtNetRoute::log_send_failure() const {
    if (!sender) return;
    // Looks up the slot that stage stored, so the status belongs to this route's universe.
    const auto status = sender->status(slot);
    if (status) return;
    log::error("render_loop", "ArtNet send to {} universe {} failed: {}", plan->target, plan->universe,
               sender->error_text(status, plan->universe));
}

}  // namespace glowmere::engine
