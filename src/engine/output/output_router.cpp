#include "engine/output/output_router.hpp"

#include <algorithm>
#include <set>
#include <type_traits>
#include <variant>

#include "platform/pool_split.hpp"
#include "protocol/target_address.hpp"
#include "util/log.hpp"

namespace glowmere::engine {

namespace {

constexpr std::uint64_t kDmxFailureLogEvery = 300;  // Art-Net, sACN
constexpr std::uint64_t kUdpFailureLogEvery = 60;   // TPM2.net

// Keeps the senders whose target a route still names (all of them unless
// `start_afresh`) and makes one for every other target, once: a target whose
// sender cannot be made is tried (and logged) once per configuration.
template <class Map, class Plan, class Make>
void reconcile_senders(Map& senders, const std::vector<Plan>& routes, bool start_afresh, Make&& make) {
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

// Fewer universes than this per task and the hand-over costs more than the mapping.
constexpr std::size_t kMinRoutesPerTask = 16;

void take_universe(DmxMonitorTake& take, std::string_view target, std::uint16_t number,
                   std::span<const std::uint8_t> bytes) {
    take.taken = true;
    take.number = number;
    take.target = target;
    take.data.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), take.data.size()), take.data.begin());
}

}  // namespace

OutputRouter::OutputRouter(std::shared_ptr<platform::Clock> clock, UniverseSendingOptions sending)
    : clock_(std::move(clock)), sending_(sending) {}
OutputRouter::~OutputRouter() = default;

void OutputRouter::apply_config(OutputConfig config) {
    const bool interface_changed = config.network_interface != network_interface_;
    apply_senders(config, interface_changed);
    network_interface_ = std::move(config.network_interface);
    artnet_universes_ = std::move(config.artnet_universes);
    udp_outputs_ = std::move(config.udp_outputs);
    sacn_universes_ = std::move(config.sacn_universes);
    build_routes();
}

void OutputRouter::apply_senders(const OutputConfig& config, bool interface_changed) {
    const auto& network_interface = config.network_interface;
    const std::string interface_text = network_interface.value_or("0.0.0.0");

    reconcile_senders(artnet_senders_, config.artnet_universes, interface_changed, [&](const auto& route) {
        const auto target = protocol::split_target_key(route.target, protocol::kArtNetPort);
        log::info("render_loop", "ArtNet sender: target={} interface={}", target.key(), interface_text);
        auto sender = protocol::ArtNetSender::create(target, network_interface, clock_);
        if (sender) return std::move(sender).value();
        log::error("render_loop", "ArtNet sender connect failed ({}): {}", target.key(), sender.error());
        return std::unique_ptr<protocol::ArtNetSender>();
    });

    reconcile_senders(udp_senders_, config.udp_outputs, false, [&](const auto& route) {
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
    reconcile_senders(sacn_senders_, config.sacn_universes, interface_changed, [&](const auto& route) {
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

// Stages every route with its sender and sizes everything the frame
// touches, so the first frame allocates nothing.
void OutputRouter::build_routes() {
    routes_.clear();
    senders_.clear();
    unsent_channels_.clear();
    unsent_payloads_.clear();
    for (auto& [target, sender] : artnet_senders_) sender->clear_stage();
    for (auto& [target, sender] : udp_senders_) sender->clear_stage();
    for (auto& [target, sender] : sacn_senders_) sender->clear_stage();

    std::set<const protocol::StagedSender*> listed;
    auto list_sender = [&](protocol::StagedSender* sender) {
        if (sender && listed.insert(sender).second) senders_.push_back(sender);
    };
    std::size_t unsent_universes = 0, unsent_outputs = 0;
    routes_.reserve(artnet_universes_.size() + udp_outputs_.size() + sacn_universes_.size());
    for (const auto& plan : artnet_universes_) {
        ArtNetRoute route{&plan, sender_of(artnet_senders_, plan.target)};
        if (route.sender) route.slot = route.sender->stage_universe(plan.universe);
        else ++unsent_universes;
        list_sender(route.sender);
        routes_.emplace_back(route);
    }
    for (const auto& plan : udp_outputs_) {
        UdpRoute route{&plan, sender_of(udp_senders_, plan.target)};
        std::size_t bytes = 0;
        for (const auto& slice : plan.slices) bytes += slice.pixel_count * kMaxLedChannels;
        if (route.sender) route.slot = route.sender->stage_output(bytes);
        else ++unsent_outputs;
        list_sender(route.sender);
        routes_.emplace_back(route);
    }
    for (const auto& plan : sacn_universes_) {
        SacnRoute route{&plan, sender_of(sacn_senders_, plan.target)};
        if (route.sender) route.slot = route.sender->stage_universe(plan.universe, plan.priority);
        else ++unsent_universes;
        list_sender(route.sender);
        routes_.emplace_back(route);
    }

    // Staging is done: the senders' buffers stay put from here on.
    unsent_channels_.resize(unsent_universes);
    unsent_payloads_.resize(unsent_outputs);
    std::size_t next_channels = 0, next_payload = 0, sent = 0;
    for (auto& route : routes_) {
        std::visit(
            [&](auto& r) {
                using R = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<R, UdpRoute>) {
                    if (r.sender) {
                        r.payload = &r.sender->payload(r.slot);
                        ++sent;
                    } else {
                        r.payload = &unsent_payloads_[next_payload++];
                        std::size_t bytes = 0;
                        for (const auto& slice : r.plan->slices) bytes += slice.pixel_count * kMaxLedChannels;
                        r.payload->reserve(bytes);
                    }
                } else {
                    if (r.sender) {
                        r.channels = r.sender->channels(r.slot).data();
                        ++sent;
                    } else {
                        r.channels = unsent_channels_[next_channels++].data();
                    }
                }
            },
            route);
    }
    batch_.clear();
    batch_.reserve(sent);
}

void OutputRouter::map_routes(std::span<const LinRgba> pixels, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
        std::visit([pixels](auto& route) { map_route(route, pixels); }, routes_[i]);
}

// Map every route, then every sender sends its staged packets in one batch;
// failures are logged in route order.
void OutputRouter::send_frame(std::span<const LinRgba> pixels, std::uint64_t frame_counter,
                              std::optional<std::size_t> monitor_index, DmxMonitorTake* monitor) {
    platform::split_over_pool(sending_.pool, routes_.size(), sending_.parallel_map_from, kMinRoutesPerTask,
                              [this, pixels](std::size_t begin, std::size_t end) { map_routes(pixels, begin, end); });
    protocol::send_staged(senders_, batch_, sending_.pool, sending_.parallel_send_from);

    const bool log_dmx = frame_counter % kDmxFailureLogEvery == 0;
    const bool log_udp = frame_counter % kUdpFailureLogEvery == 0;
    if (log_dmx || log_udp) log_failures(log_dmx, log_udp);

    if (!monitor) return;
    monitor->taken = false;
    if (!monitor_index || *monitor_index >= routes_.size()) return;
    std::visit(
        [monitor](const auto& route) {
            using R = std::decay_t<decltype(route)>;
            if constexpr (std::is_same_v<R, UdpRoute>) take_universe(*monitor, route.plan->target, 0, *route.payload);
            else
                take_universe(*monitor, route.plan->target, route.plan->universe,
                              std::span<const std::uint8_t>(route.channels, kDmxUniverseSize));
        },
        routes_[*monitor_index]);
}

void OutputRouter::log_failures(bool log_dmx, bool log_udp) const {
    for (const auto& route : routes_) {
        std::visit(
            [log_dmx, log_udp](const auto& r) {
                const bool udp = std::is_same_v<std::decay_t<decltype(r)>, UdpRoute>;
                if (udp ? log_udp : log_dmx) log_send_failure(r);
            },
            route);
    }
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
