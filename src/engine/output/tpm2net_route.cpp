/*
 * Fills one payload per TPM2.net output with the bytes of its fixtures. The order is stage, bind,
 * then map each frame: stage obtains the slot that bind turns into a payload pointer, and map
 * writes through that pointer without checking it.
 */
#include "engine/output/tpm2net_route.hpp"

#include "util/log.hpp"

namespace glowmere::engine {
namespace {

std::size_t payload_capacity(std::span<const FixtureSlice> slices) {
    std::size_t bytes = 0;
    for (const auto& slice : slices) bytes += slice.pixel_count * kMaxLedChannels;
    return bytes;
}

}  // namespace

std::unique_ptr<protocol::Tpm2NetSender> Tpm2NetRoute::make_sender(const Plan& plan, const SenderSetup& setup) {
    auto sender = protocol::Tpm2NetSender::create(plan.target, setup.clock);
    if (sender) return std::move(sender).value();
    log::error("render_loop", "Failed to create UDP protocol sender ({}): {}", plan.target, sender.error());
    return nullptr;
}

void Tpm2NetRoute::stage() { slot = sender->stage_output(payload_capacity(plan->slices)); }

void Tpm2NetRoute::bind() {
    if (sender) {
        payload = &sender->payload(slot);
    } else {
        // The route still maps its pixels when no sender could be made, so the monitor has bytes
        // to show. The buffer sits behind a unique_ptr, so `payload` stays valid even if the route
        // object is moved.
        unsent = std::make_unique<std::vector<std::uint8_t>>();
        unsent->reserve(payload_capacity(plan->slices));
        payload = unsent.get();
    }
}

void Tpm2NetRoute::map(std::span<const LinRgba> pixels) {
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
    log::warn("render_loop", "UDP send failed ({} {}): {}", plan->target, output_protocol_name(kProtocol),
              sender->error_text(status));
}

}  // namespace glowmere::engine
