/*
 * Carries out the protocol-specific steps a router asks of its routes. At configuration time
 * make_sender opens a sender or logs why it could not, and retune adjusts a kept one; then each
 * route with a sender stages its packet, and bind settles where the mapping writes. In a frame,
 * map refills those bytes from the pixels, and log_send_failure later reads the status the sender
 * holds for the route's slot.
 */
#include "engine/output/output_route.hpp"

#include <algorithm>

#include "protocol/target_address.hpp"
#include "util/log.hpp"

namespace glowmere::engine {
namespace {

// Upper bound that counts every pixel at kMaxLedChannels bytes: slices of 10 and 20 pixels give 30
// * kMaxLedChannels. Reserving this much up front keeps map from growing the payload during a
// frame.
std::size_t payload_capacity(std::span<const FixtureSlice> slices) {
    std::size_t bytes = 0;
    for (const auto& slice : slices) bytes += slice.pixel_count * kMaxLedChannels;
    return bytes;
}

}  // namespace

// `channels` must point at kDmxUniverseSize writable bytes; the fixed-size span takes that on
// trust. Zeroing first means a channel the mapping leaves alone goes out as 0, not as the previous
// frame's value.
void map_universe(std::uint8_t* channels, std::span<const FixtureSlice> slices, std::span<const LinRgba> pixels) {
    const std::span<std::uint8_t, kDmxUniverseSize> universe(channels, kDmxUniverseSize);
    std::fill(universe.begin(), universe.end(), std::uint8_t{0});
    map_fixtures_to_dmx(slices, pixels, universe);
}

std::unique_ptr<protocol::ArtNetSender> ArtNetRoute::make_sender(const Plan& plan, const SenderSetup& setup) {
    const auto target = protocol::split_target_key(plan.target, protocol::kArtNetPort);
    log::info("render_loop", "ArtNet sender: target={} interface={}", target.key(), setup.interface_text);
    auto sender = protocol::ArtNetSender::create(target, setup.network_interface, setup.clock);
    // A null result makes the router note the target as failed, so its other routes do not try
    // again in this configuration.
    if (sender) return std::move(sender).value();
    log::error("render_loop", "ArtNet sender connect failed ({}): {}", target.key(), sender.error());
    return nullptr;
}

void ArtNetRoute::log_send_failure() const {
    if (!sender) return;
    const auto status = sender->status(slot);
    if (status) return;
    log::error("render_loop", "ArtNet send to {} universe {} failed: {}", plan->target, plan->universe,
               sender->error_text(status, plan->universe));
}

std::unique_ptr<protocol::Tpm2NetSender> Tpm2NetRoute::make_sender(const Plan& plan, const SenderSetup& setup) {
    auto sender = protocol::Tpm2NetSender::create(plan.target, plan.protocol, setup.clock);
    if (sender) return std::move(sender).value();
    log::error("render_loop", "Failed to create UDP protocol sender ({}): {}", plan.target, sender.error());
    return nullptr;
}

void Tpm2NetRoute::stage() { slot = sender->stage_output(payload_capacity(plan->slices)); }

// Runs after every route has staged, because staging another output may move the sender's buffers
// and leave an earlier pointer dangling. Without a sender the route owns a buffer, so map and
// monitored can use `payload` without a null check.
void Tpm2NetRoute::bind() {
    if (sender) {
        payload = &sender->payload(slot);
    } else {
        unsent = std::make_unique<std::vector<std::uint8_t>>();
        unsent->reserve(payload_capacity(plan->slices));
        payload = unsent.get();
    }
}

void Tpm2NetRoute::map(std::span<const LinRgba> pixels) {
    // clear keeps the capacity, so refilling reuses the same memory.
    payload->clear();
    append_fixture_bytes(plan->slices, pixels, *payload);
}

void Tpm2NetRoute::log_send_failure() const {
    if (!sender) {
        log::warn("render_loop", "UDP no sender for {}", plan->target);
        return;
    }
    const auto status = sender->status(slot);
    if (status) return;
    log::warn("render_loop", "UDP send failed ({} {}): {}", plan->target, output_protocol_name(plan->protocol),
              sender->error_text(status));
}

std::unique_ptr<protocol::SacnSender> SacnRoute::make_sender(const Plan& plan, const SenderSetup& setup) {
    const auto target = protocol::split_target_key(plan.target, protocol::kSacnPort);
    log::info("render_loop", "sACN sender: target={} priority={} interface={}", target.key(), plan.priority,
              setup.interface_text);
    // The pool already holds the kept senders and those made earlier in this pass, so the second
    // multicast target finds the first one's socket; with no multicast sender yet, create gets
    // null.
    const auto* multicast = setup.pool.find_if<protocol::SacnSender>(
        kProtocol, [](const protocol::SacnSender& sender) { return sender.multicast(); });
    auto sender = protocol::SacnSender::create(target, plan.priority, setup.network_interface, setup.clock,
                                               multicast ? multicast->socket() : nullptr);
    if (sender) return std::move(sender).value();
    log::error("render_loop", "sACN sender connect failed ({}): {}", target.key(), sender.error());
    return nullptr;
}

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
