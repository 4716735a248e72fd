#include "engine/output/output_route.hpp"

#include <algorithm>

#include "util/log.hpp"

namespace glowmere::engine {
namespace {

void map_universe(std::uint8_t* channels, std::span<const FixtureSlice> slices, std::span<const LinRgba> pixels) {
    const std::span<std::uint8_t, kDmxUniverseSize> universe(channels, kDmxUniverseSize);
    std::fill(universe.begin(), universe.end(), std::uint8_t{0});
    map_fixtures_to_dmx(slices, pixels, universe);
}

}  // namespace

void map_route(ArtNetRoute& route, std::span<const LinRgba> pixels) {
    map_universe(route.channels, route.plan->slices, pixels);
}

void map_route(UdpRoute& route, std::span<const LinRgba> pixels) {
    route.payload->clear();
    append_fixture_bytes(route.plan->slices, pixels, *route.payload);
}

void map_route(SacnRoute& route, std::span<const LinRgba> pixels) {
    map_universe(route.channels, route.plan->slices, pixels);
}

void log_send_failure(const ArtNetRoute& route) {
    if (!route.sender) return;
    const auto status = route.sender->status(route.slot);
    if (status) return;
    log::error("render_loop", "ArtNet send to {} universe {} failed: {}", route.plan->target, route.plan->universe,
               route.sender->error_text(status, route.plan->universe));
}

void log_send_failure(const UdpRoute& route) {
    if (!route.sender) {
        log::warn("render_loop", "UDP no sender for {}", route.plan->target);
        return;
    }
    const auto status = route.sender->status(route.slot);
    if (status) return;
    log::warn("render_loop", "UDP send failed ({} {}): {}", route.plan->target,
              output_protocol_name(route.plan->protocol), route.sender->error_text(status));
}

void log_send_failure(const SacnRoute& route) {
    if (!route.sender) return;
    const auto status = route.sender->status(route.slot);
    if (status) return;
    log::error("render_loop", "sACN send to {} universe {} failed: {}", route.plan->target, route.plan->universe,
               route.sender->error_text(status));
}

}  // namespace glowmere::engine
