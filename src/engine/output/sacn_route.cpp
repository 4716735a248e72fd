/*
 * Creates and adjusts the sender behind a planned sACN universe and reports its failed sends. The
 * router calls retune on kept senders first and make_sender for missing targets afterwards, so a
 * new sender can take its socket from a multicast sender already in the pool.
 */
#include "engine/output/sacn_route.hpp"

#include "protocol/target_address.hpp"
#include "util/log.hpp"

namespace glowmere::engine {

std::unique_ptr<protocol::SacnSender> SacnRoute::make_sender(const Plan& plan, const SenderSetup& setup) {
    const auto target = protocol::split_target_key(plan.target, protocol::kSacnPort);
    log::info("render_loop", "sACN sender: target={} priority={} interface={}", target.key(), plan.priority,
              setup.interface_text);
    const auto* multicast = setup.pool.find_if<protocol::SacnSender>(
        kProtocol, [](const protocol::SacnSender& sender) { return sender.multicast(); });
    auto sender = protocol::SacnSender::create(target, plan.priority, setup.network_interface, setup.clock,
                                               multicast ? multicast->socket() : nullptr);
    if (sender) return std::move(sender).value();
    log::error("render_loop", "sACN sender connect failed ({}): {}", target.key(), sender.error());
    return nullptr;
}

// Called once per route, so several universes on one target retune the same sender in turn and the
// last one's priority stays. With the sender at 100 and routes at 100 and 120, the first call
// returns early and the second sets 120.
void SacnRoute::retune(Sender& sender, const Plan& plan, const SenderSetup& setup) {
    if (sender.priority() == plan.priority) return;
    sender.set_priority(plan.priority);
    log::info("render_loop", "sACN sender: target={} priority={} interface={}", sender.target(), plan.priority,
              setup.interface_text);
}

void SacnRoute::log_send_failure() const {
    if (!sender) return;
    const auto status = sender->status(slot);
    if (status) return;
    log::error("render_loop", "sACN send to {} universe {} failed: {}", plan->target, plan->universe,
               sender->error_text(status));
}

}  // namespace glowmere::engine
