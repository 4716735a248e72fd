#include "engine/output/output_router.hpp"

#include <algorithm>
#include <set>

#include "protocol/target_address.hpp"
#include "util/log.hpp"

namespace glowmere::engine {

namespace {

constexpr std::uint64_t kDmxFailureLogEvery = 300;  // Art-Net, sACN
constexpr std::uint64_t kUdpFailureLogEvery = 60;   // TPM2.net

// Keeps the senders whose target a route still names (all of them unless
// `start_afresh`) and makes one for every other target, once: a target whose
// sender cannot be made is tried (and logged) once per configuration.
template <class Map, class Make>
void reconcile_senders(Map& senders, const std::vector<OutputUniverse>& routes, bool start_afresh, Make&& make) {
    if (start_afresh) {
        senders.clear();
    } else {
        std::set<std::string_view> targets;
        for (const auto& route : routes) targets.insert(route.target);
        for (auto it = senders.begin(); it != senders.end();)
            it = targets.count(it->first) ? std::next(it) : senders.erase(it);  // erasing closes the socket
    }
    std::set<std::string, std::less<>> failed;
    for (const auto& route : routes) {
        if (senders.count(route.target) || failed.count(route.target)) continue;
        if (auto sender = make(route)) senders.emplace(route.target, std::move(sender));
        else failed.insert(route.target);
    }
}

template <class Map>
auto* sender_of(Map& senders, std::string_view target) {
    auto it = senders.find(target);
    return it == senders.end() ? nullptr : it->second.get();
}

void take_universe(DmxMonitorTake& take, const OutputUniverse& route, std::uint16_t number,
                   std::span<const std::uint8_t> bytes) {
    take.taken = true;
    take.number = number;
    take.target = route.target;
    take.data.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), take.data.size()), take.data.begin());
}

}  // namespace

OutputRouter::OutputRouter(std::shared_ptr<platform::Clock> clock, UniverseSendingOptions sending)
    : clock_(std::move(clock)),
      artnet_packets_(UniversePackets::Kind::ArtNet, sending),
      sacn_packets_(UniversePackets::Kind::Sacn, sending) {}
OutputRouter::~OutputRouter() = default;

void OutputRouter::apply_config(OutputConfig config) {
    const bool interface_changed = config.network_interface != network_interface_;
    apply_senders(config, interface_changed);
    network_interface_ = std::move(config.network_interface);
    artnet_universes_ = std::move(config.artnet_universes);
    udp_outputs_ = std::move(config.udp_outputs);
    sacn_universes_ = std::move(config.sacn_universes);
    build_routes();

    // Size everything the frame touches now, so the first frame allocates nothing.
    std::size_t largest_payload = 0;
    for (const auto& route : routes_) {
        if (route.artnet) route.artnet->prepare_universe(route.plan->universe);
        if (route.sacn) route.sacn->prepare_universe(route.plan->universe);
        if (route.kind != RouteKind::UdpOutput) continue;
        std::size_t bytes = 0;
        for (const auto& slice : route.plan->slices) bytes += slice.pixel_count * kMaxLedChannels;
        largest_payload = std::max(largest_payload, bytes);
    }
    payload_.reserve(largest_payload);

    std::vector<UniversePackets::Route> artnet, sacn;
    for (const auto& route : routes_) {
        if (route.kind == RouteKind::ArtNetUniverse) artnet.push_back({route.plan, route.artnet, nullptr});
        if (route.kind == RouteKind::SacnUniverse) sacn.push_back({route.plan, nullptr, route.sacn});
    }
    artnet_packets_.configure(artnet);
    sacn_packets_.configure(sacn);
}

void OutputRouter::apply_senders(const OutputConfig& config, bool interface_changed) {
    const auto& network_interface = config.network_interface;
    const std::string interface_text = network_interface.value_or("0.0.0.0");

    reconcile_senders(artnet_senders_, config.artnet_universes, interface_changed, [&](const OutputUniverse& route) {
        const auto target = protocol::split_target_key(route.target, protocol::kArtNetPort);
        log::info("render_loop", "ArtNet sender: target={} interface={}", target.key(), interface_text);
        auto sender = protocol::ArtNetSender::create(target, network_interface, clock_);
        if (sender) return std::move(sender).value();
        log::error("render_loop", "ArtNet sender connect failed ({}): {}", target.key(), sender.error());
        return std::unique_ptr<protocol::ArtNetSender>();
    });

    reconcile_senders(udp_senders_, config.udp_outputs, false, [&](const OutputUniverse& route) {
        auto sender = protocol::UdpProtocolSender::create(route.target, route.protocol, clock_);
        if (sender) return std::move(sender).value();
        log::error("render_loop", "Failed to create UDP protocol sender ({}): {}", route.target, sender.error());
        return std::unique_ptr<protocol::UdpProtocolSender>();
    });

    if (interface_changed) sacn_multicast_socket_.reset();
    // A kept sender sends the new priority from now on; say so as its creation did.
    if (!interface_changed) {
        for (const auto& route : config.sacn_universes) {
            auto* sender = sender_of(sacn_senders_, route.target);
            if (!sender || sender->priority() == route.priority) continue;
            sender->set_priority(route.priority);
            log::info("render_loop", "sACN sender: target={} priority={} interface={}", sender->target(),
                      route.priority, interface_text);
        }
    }
    reconcile_senders(sacn_senders_, config.sacn_universes, interface_changed, [&](const OutputUniverse& route) {
        const auto target = protocol::split_target_key(route.target, protocol::kSacnPort);
        log::info("render_loop", "sACN sender: target={} priority={} interface={}", target.key(), route.priority,
                  interface_text);
        auto sender = protocol::SacnSender::create(target, route.priority, network_interface, clock_,
                                                   sacn_multicast_socket_.lock());
        if (!sender) {
            log::error("render_loop", "sACN sender connect failed ({}): {}", target.key(), sender.error());
            return std::unique_ptr<protocol::SacnSender>();
        }
        if (sender.value()->multicast()) sacn_multicast_socket_ = sender.value()->socket();
        return std::move(sender).value();
    });
}

void OutputRouter::build_routes() {
    routes_.clear();
    routes_.reserve(artnet_universes_.size() + udp_outputs_.size() + sacn_universes_.size());
    for (const auto& plan : artnet_universes_)
        routes_.push_back({RouteKind::ArtNetUniverse, &plan, sender_of(artnet_senders_, plan.target)});
    for (const auto& plan : udp_outputs_)
        routes_.push_back({RouteKind::UdpOutput, &plan, nullptr, sender_of(udp_senders_, plan.target)});
    for (const auto& plan : sacn_universes_)
        routes_.push_back({RouteKind::SacnUniverse, &plan, nullptr, nullptr, sender_of(sacn_senders_, plan.target)});
}

// Art-Net universes, TPM2.net outputs, sACN universes: each list is sent
// whole before the next begins.
void OutputRouter::send_frame(std::span<const LinRgba> pixels, std::uint64_t frame_counter,
                              std::optional<std::size_t> monitor_index, DmxMonitorTake* monitor) {
    const bool log_dmx = frame_counter % kDmxFailureLogEvery == 0;
    const bool log_udp = frame_counter % kUdpFailureLogEvery == 0;
    if (monitor) monitor->taken = false;
    const std::size_t artnet_count = artnet_universes_.size();
    const std::size_t udp_end = artnet_count + udp_outputs_.size();
    const std::size_t index = monitor && monitor_index ? *monitor_index : routes_.size();

    artnet_packets_.send_frame(pixels, log_dmx);
    if (index < artnet_count)
        take_universe(*monitor, *routes_[index].plan, routes_[index].plan->universe, artnet_packets_.data(index));

    for (std::size_t i = artnet_count; i < udp_end; ++i) {
        send_udp_output(routes_[i], pixels, log_udp);
        if (i == index) take_universe(*monitor, *routes_[i].plan, 0, payload_);
    }

    sacn_packets_.send_frame(pixels, log_dmx);
    if (index >= udp_end && index < routes_.size())
        take_universe(*monitor, *routes_[index].plan, routes_[index].plan->universe,
                      sacn_packets_.data(index - udp_end));
}

void OutputRouter::send_udp_output(const Route& route, std::span<const LinRgba> pixels, bool log_udp) {
    const OutputUniverse& plan = *route.plan;
    payload_.clear();
    append_fixture_bytes(plan.slices, pixels, payload_);
    if (!route.udp) {
        if (log_udp) log::warn("render_loop", "UDP no sender for {}", plan.target);
        return;
    }
    const auto status = route.udp->send(payload_);
    if (!status && log_udp)
        log::warn("render_loop", "UDP send failed ({} {}): {}", plan.target, output_protocol_name(plan.protocol),
                  route.udp->error_text(status));
}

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
