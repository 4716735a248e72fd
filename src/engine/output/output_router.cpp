#include "engine/output/output_router.hpp"

#include <algorithm>
#include <set>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/pool_split.hpp"

namespace glowmere::engine {

namespace {

// Fewer routes than this per task and the hand-over costs more than the mapping.
constexpr std::size_t kMinRoutesPerTask = 16;

using SenderKey = std::pair<OutputProtocol, std::string_view>;

template <class Route>
SenderKey key_of(const Route& route) {
    return {Route::kProtocol, route.plan->target};
}

void take_universe(DmxMonitorTake& take, std::string_view target, const MonitoredBytes& monitored) {
    take.taken = true;
    take.number = monitored.number;
    take.target = target;
    take.data.fill(0);
    std::copy_n(monitored.bytes.begin(), std::min(monitored.bytes.size(), take.data.size()), take.data.begin());
}

}  // namespace

OutputRouter::OutputRouter(std::shared_ptr<platform::Clock> clock, UniverseSendingOptions sending)
    : clock_(std::move(clock)), sending_(sending) {}
OutputRouter::~OutputRouter() = default;

void OutputRouter::apply_config(OutputConfig config) {
    const bool interface_changed = config.network_interface != network_interface_;
    network_interface_ = std::move(config.network_interface);
    outputs_ = std::move(config.outputs);
    build_routes();
    reconcile_senders(interface_changed);
    stage_routes();
}

// One route per planned output, in output order, without senders yet.
void OutputRouter::build_routes() {
    routes_.clear();
    route_counts_ = {};
    routes_.reserve(outputs_.size());
    for_each_in_output_order(outputs_, [this](const PlannedOutput& output) {
        std::visit(
            [this](const auto& plan) {
                using Route = RouteFor<std::decay_t<decltype(plan)>>;
                Route route;
                route.plan = &plan;
                routes_.emplace_back(std::move(route));
                ++route_counts_[protocol::output_protocol_index(Route::kProtocol)];
            },
            output);
    });
}

// Keeps the senders whose protocol and target a route still names (unless
// the interface they were made on changed), then, protocol by protocol in
// output order, lets each kept sender take its routes' settings and makes
// one sender for every other target, once: a target whose sender cannot be
// made is tried (and logged) once per configuration.
void OutputRouter::reconcile_senders(bool interface_changed) {
    std::set<SenderKey> named;
    for (const auto& route : routes_) {
        std::visit(
            [&](const auto& r) {
                if (!(r.kFollowsInterface && interface_changed)) named.insert(key_of(r));
            },
            route);
    }
    pool_.keep_only([&](OutputProtocol protocol, std::string_view target) {
        return named.count({protocol, target}) > 0;  // erasing closes the socket
    });

    const std::string interface_text = network_interface_.value_or("0.0.0.0");
    const SenderSetup setup{network_interface_, interface_text, clock_, pool_};
    std::set<SenderKey> failed;
    auto retune_kept = [&](const auto& r) {
        using Route = std::decay_t<decltype(r)>;
        if (auto* sender = pool_.find<typename Route::Sender>(Route::kProtocol, r.plan->target))
            Route::retune(*sender, *r.plan, setup);
    };
    auto make_missing = [&](const auto& r) {
        using Route = std::decay_t<decltype(r)>;
        const auto key = key_of(r);
        if (pool_.find<typename Route::Sender>(key.first, key.second) || failed.count(key)) return;
        if (auto sender = Route::make_sender(*r.plan, setup)) pool_.add(key.first, r.plan->target, std::move(sender));
        else failed.insert(key);
    };
    for (std::size_t first = 0, end = 0; first < routes_.size(); first = end) {
        end = first + 1;
        while (end < routes_.size() && routes_[end].index() == routes_[first].index()) ++end;
        for (std::size_t i = first; i < end; ++i) std::visit(retune_kept, routes_[i]);
        for (std::size_t i = first; i < end; ++i) std::visit(make_missing, routes_[i]);
    }
}

// Stages every route with its sender and sizes everything the frame
// touches, so the first frame allocates nothing.
void OutputRouter::stage_routes() {
    senders_.clear();
    std::set<const protocol::StagedSender*> listed;
    std::size_t sent = 0;
    for (auto& route : routes_) {
        std::visit(
            [this](auto& r) {
                using Route = std::decay_t<decltype(r)>;
                r.sender = pool_.find<typename Route::Sender>(Route::kProtocol, r.plan->target);
                if (r.sender) r.sender->clear_stage();
            },
            route);
    }
    for (auto& route : routes_) {
        std::visit(
            [&](auto& r) {
                if (!r.sender) return;
                r.stage();
                ++sent;
                if (listed.insert(r.sender).second) senders_.push_back(r.sender);
            },
            route);
    }
    // Staging is done: the senders' buffers stay put from here on.
    for (auto& route : routes_) std::visit([](auto& r) { r.bind(); }, route);
    batch_.clear();
    batch_.reserve(sent);
}

void OutputRouter::map_routes(std::span<const LinRgba> pixels, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) std::visit([pixels](auto& route) { route.map(pixels); }, routes_[i]);
}

// Map every route, then every sender sends its staged packets in one batch;
// failures are logged in route order.
void OutputRouter::send_frame(std::span<const LinRgba> pixels, std::uint64_t frame_counter,
                              std::optional<std::size_t> monitor_index, DmxMonitorTake* monitor) {
    platform::split_over_pool(sending_.pool, routes_.size(), sending_.parallel_map_from, kMinRoutesPerTask,
                              [this, pixels](std::size_t begin, std::size_t end) { map_routes(pixels, begin, end); });
    protocol::send_staged(senders_, batch_, sending_.pool, sending_.parallel_send_from);

    if (frame_counter % kLogFailuresCheckEvery == 0) log_failures(frame_counter);

    if (!monitor) return;
    monitor->taken = false;
    if (!monitor_index || *monitor_index >= routes_.size()) return;
    std::visit([monitor](const auto& route) { take_universe(*monitor, route.plan->target, route.monitored()); },
               routes_[*monitor_index]);
}

void OutputRouter::log_failures(std::uint64_t frame_counter) const {
    for (const auto& route : routes_) {
        std::visit(
            [frame_counter](const auto& r) {
                if (frame_counter % r.kLogFailuresEvery == 0) r.log_send_failure();
            },
            route);
    }
}

}  // namespace glowmere::engine
