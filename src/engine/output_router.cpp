/*
 * Keeps one network sender per distinct target and pushes each rendered frame through them.
 * apply_config matches the sender maps to the new routes, then builds sender pointers parallel to
 * the route vectors, so send_frame finds a sender by index without a string lookup. A frame goes
 * out in a fixed order, Art-Net, then UDP, then sACN, and a route is mapped even when it has no
 * sender. Maps, pointers and scratch buffers are shared without a lock, so apply_config and
 * send_frame must not run at the same time.
 */
#include "engine/output_router.hpp"

#include <algorithm>
#include <set>

#include "protocol/target_address.hpp"
#include "util/log.hpp"

namespace glowmere::engine {

namespace {

constexpr std::uint64_t kDmxFailureLogEvery = 300;  // Art-Net, sACN
constexpr std::uint64_t kUdpFailureLogEvery = 60;   // TPM2.net

// Drops the senders no route names any more and leaves the others untouched. The set holds views
// into the routes' strings, so the routes must not change while it is in use.
template <class Map>
void keep_only_targets(Map& senders, const std::vector<OutputUniverse>& routes) {
    std::set<std::string_view> targets;
    for (const auto& route : routes) targets.insert(route.target);
    for (auto it = senders.begin(); it != senders.end();)
        it = targets.count(it->first) ? std::next(it) : senders.erase(it);  // erasing closes the socket
}

// Result i belongs to routes[i] and is null when its target has no sender. The pointers are
// borrowed from the map, so they have to be rebuilt whenever entries are erased.
template <class Sender, class Map>
std::vector<Sender*> senders_per_route(Map& senders, const std::vector<OutputUniverse>& routes) {
    std::vector<Sender*> result;
    result.reserve(routes.size());
    for (const auto& route : routes) {
        auto it = senders.find(route.target);
        result.push_back(it == senders.end() ? nullptr : it->second.get());
    }
    return result;
}

// The number is a separate argument because UDP routes report 0. Bytes beyond the size of
// take.data are cut off, and a shorter payload is followed by zeros, not by the previous take.
void take_universe(DmxMonitorTake& take, const OutputUniverse& route, std::uint16_t number,
                   std::span<const std::uint8_t> bytes) {
    take.taken = true;
    take.number = number;
    take.target = route.target;
    take.data.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), take.data.size()), take.data.begin());
}

}  // namespace

OutputRouter::OutputRouter() = default;
OutputRouter::~OutputRouter() = default;

void OutputRouter::apply_config(OutputConfig config) {
    // Compared before network_interface_ is overwritten below; afterwards the change could no
    // longer be seen.
    const bool interface_changed = config.network_interface != network_interface_;
    apply_artnet(config.artnet_universes, interface_changed, config.network_interface);
    network_interface_ = std::move(config.network_interface);
    artnet_universes_ = std::move(config.artnet_universes);
    apply_udp(config.udp_outputs);
    udp_outputs_ = std::move(config.udp_outputs);
    apply_sacn(config.sacn_universes, interface_changed, network_interface_);
    sacn_universes_ = std::move(config.sacn_universes);

    // Has to wait until the maps are final and the route vectors are in place, since send_frame
    // pairs routes and senders by index.
    artnet_route_senders_ = senders_per_route<protocol::ArtNetSender>(artnet_senders_, artnet_universes_);
    udp_route_senders_ = senders_per_route<protocol::UdpProtocolSender>(udp_senders_, udp_outputs_);
    sacn_route_senders_ = senders_per_route<protocol::SacnSender>(sacn_senders_, sacn_universes_);

    // Size everything the frame touches now, so the first frame allocates nothing.
    for (std::size_t i = 0; i < artnet_universes_.size(); ++i)
        if (artnet_route_senders_[i]) artnet_route_senders_[i]->prepare_universe(artnet_universes_[i].universe);
    for (std::size_t i = 0; i < sacn_universes_.size(); ++i)
        if (sacn_route_senders_[i]) sacn_route_senders_[i]->prepare_universe(sacn_universes_[i].universe);
    // The worst case is every pixel at kMaxLedChannels bytes: slices of 100 and 50 pixels need 150
    // * kMaxLedChannels. One buffer serves the UDP routes in turn, so the largest route decides.
    std::size_t largest_payload = 0;
    for (const auto& route : udp_outputs_) {
        std::size_t bytes = 0;
        for (const auto& slice : route.slices) bytes += slice.pixel_count * kMaxLedChannels;
        largest_payload = std::max(largest_payload, bytes);
    }
    payload_.reserve(largest_payload);
}

void OutputRouter::apply_artnet(std::vector<OutputUniverse>& routes, bool interface_changed,
                                const std::optional<std::string>& network_interface) {
    // A sender is created for one interface, so a change of interface discards them all. apply_udp
    // has no such case, because its senders are created without an interface.
    if (interface_changed) artnet_senders_.clear();
    else keep_only_targets(artnet_senders_, routes);
    std::set<std::string, std::less<>> failed;  // one attempt and one log line per target
    for (const auto& route : routes) {
        if (artnet_senders_.count(route.target) || failed.count(route.target)) continue;
        const auto target = protocol::split_target_key(route.target, protocol::kArtNetPort);
        log::info("render_loop", "ArtNet sender: target={} interface={}", target.key(),
                  network_interface.value_or("0.0.0.0"));
        auto sender = protocol::ArtNetSender::create(target, network_interface);
        if (sender) {
            // The key is the route's own text, not the parsed target.key(), because
            // keep_only_targets and senders_per_route compare with route.target. Two spellings of
            // one address therefore get two senders.
            artnet_senders_.emplace(route.target, std::move(sender).value());
        } else {
            log::error("render_loop", "ArtNet sender connect failed ({}): {}", target.key(), sender.error());
            failed.insert(route.target);
        }
    }
}

void OutputRouter::apply_udp(std::vector<OutputUniverse>& routes) {
    keep_only_targets(udp_senders_, routes);
    // Lives for this call only, so a target that failed is tried again at the next apply_config.
    std::set<std::string, std::less<>> failed;
    for (const auto& route : routes) {
        if (udp_senders_.count(route.target) || failed.count(route.target)) continue;
        auto sender = protocol::UdpProtocolSender::create(route.target, route.protocol);
        if (sender) {
            udp_senders_.emplace(route.target, std::move(sender).value());
        } else {
            log::error("render_loop", "Failed to create UDP protocol sender ({}): {}", route.target, sender.error());
            failed.insert(route.target);
        }
    }
}

void OutputRouter::apply_sacn(std::vector<OutputUniverse>& routes, bool interface_changed,
                              const std::optional<std::string>& network_interface) {
    if (interface_changed) sacn_senders_.clear();
    else keep_only_targets(sacn_senders_, routes);
    std::set<std::string, std::less<>> failed;
    for (const auto& route : routes) {
        if (sacn_senders_.count(route.target) || failed.count(route.target)) continue;
        const auto target = protocol::split_target_key(route.target, protocol::kSacnPort);
        log::info("render_loop", "sACN sender: target={} priority={} interface={}", target.key(), route.priority,
                  network_interface.value_or("0.0.0.0"));
        auto sender = protocol::SacnSender::create(target, route.priority, network_interface);
        if (sender) {
            sacn_senders_.emplace(route.target, std::move(sender).value());
        } else {
            log::error("render_loop", "sACN sender connect failed ({}): {}", target.key(), sender.error());
            failed.insert(route.target);
        }
    }
}

void OutputRouter::send_frame(std::span<const LinRgba> pixels, std::uint64_t frame_counter,
                              std::optional<std::size_t> monitor_index, DmxMonitorTake* monitor) {
    // Limits a lasting failure to one line per route every 300 frames, 5 s at 60 fps. Frames 0,
    // 300 and 600 log; a failure that comes and goes between them leaves no line.
    const bool log_dmx_failures = frame_counter % kDmxFailureLogEvery == 0;
    const bool log_udp_failures = frame_counter % kUdpFailureLogEvery == 0;
    if (monitor) monitor->taken = false;
    // The monitor index counts through the three loops in sending order. With 2 Art-Net, 1 UDP and
    // 3 sACN routes, index 3 is the first sACN route; 6 or more matches nothing and taken stays
    // false.
    const auto monitored = [&](std::size_t route_index) {
        return monitor && monitor_index && *monitor_index == route_index;
    };
    std::size_t route_index = 0;

    for (std::size_t i = 0; i < artnet_universes_.size(); ++i, ++route_index) {
        const auto& route = artnet_universes_[i];
        universe_.fill(0);
        map_fixtures_to_dmx(route.slices, pixels, universe_);
        if (auto* sender = artnet_route_senders_[i]) {
            const auto status = sender->send_universe(route.universe, universe_);
            if (!status && log_dmx_failures)
                log::error("render_loop", "ArtNet send to {} universe {} failed: {}", route.target, route.universe,
                           sender->error_text(status, route.universe));
        }
        // Copied now, before the next route overwrites universe_, and whether or not the send
        // succeeded.
        if (monitored(route_index)) take_universe(*monitor, route, route.universe, universe_);
    }

    for (std::size_t i = 0; i < udp_outputs_.size(); ++i, ++route_index) {
        const auto& route = udp_outputs_[i];
        // Clearing keeps the capacity that apply_config reserved.
        payload_.clear();
        append_fixture_bytes(route.slices, pixels, payload_);
        if (auto* sender = udp_route_senders_[i]) {
            const auto status = sender->send(payload_);
            if (!status && log_udp_failures)
                log::warn("render_loop", "UDP send failed ({} {}): {}", route.target,
                          output_protocol_name(route.protocol), sender->error_text(status));
        } else if (log_udp_failures) {
            log::warn("render_loop", "UDP no sender for {}", route.target);
        }
        if (monitored(route_index)) take_universe(*monitor, route, 0, payload_);
    }

    for (std::size_t i = 0; i < sacn_universes_.size(); ++i, ++route_index) {
        const auto& route = sacn_universes_[i];
        universe_.fill(0);
        map_fixtures_to_dmx(route.slices, pixels, universe_);
        if (auto* sender = sacn_route_senders_[i]) {
            const auto status = sender->send_universe(route.universe, route.priority, universe_);
            if (!status && log_dmx_failures)
                log::error("render_loop", "sACN send to {} universe {} failed: {}", route.target, route.universe,
                           sender->error_text(status));
        }
        if (monitored(route_index)) take_universe(*monitor, route, route.universe, universe_);
    }
}

// Null when the target has no sender; the text must be spelled as in its route. The router keeps
// ownership, so the pointer is valid only until apply_config drops that sender.
const protocol::ArtNetSender* OutputRouter::artnet_sender(std::string_view target) const {
    auto it = artnet_senders_.find(target);
    return it == artnet_senders_.end() ? nullptr : it->second.get();
}
const protocol::SacnSender* OutputRouter::sacn_sender(std::string_view target) const {
    auto it = sacn_senders_.find(target);
    return it == sacn_senders_.end() ? nullptr : it->second.get();
}
const protocol::UdpProtocolSender* OutputRouter::udp_sender(std::string_view target) const {
    auto it = udp_senders_.find(target);
    return it == udp_senders_.end() ? nullptr : it->second.get();
}

}  // namespace glowmere::engine
