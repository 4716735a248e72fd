#pragma once

// One route of the router's list: a planned output, the sender found for its
// target at configuration time (null: none could be made) and where the
// mapping writes its bytes, so a frame does no lookups. One type per
// protocol in a closed variant, in the planned outputs' order. What the
// router asks of a route type:
//   Plan, Sender, kProtocol   what it routes, the sender that serves it and its pool key
//   kFollowsInterface         its senders are made anew when the network interface changes
//   kLogFailuresEvery         failures are logged in frames whose counter is a multiple of it
//   make_sender(plan, setup)  makes the sender of a target that has none (logs as the render loop)
//   retune(sender, plan, setup)  a kept sender takes the plan's settings
//   stage(), bind()           stages its packet with its sender; once all are staged, takes where to write
//   map(pixels)               writes this frame's bytes (allocation-free)
//   monitored()               those bytes as the DMX monitor shows them
//   log_send_failure()        logs how its packet failed in the last frame, if it did

#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/output/output_config.hpp"
#include "engine/output/sender_pool.hpp"
#include "platform/clock.hpp"
#include "protocol/artnet_sender.hpp"
#include "protocol/sacn_sender.hpp"
#include "protocol/tpm2net_sender.hpp"

namespace glowmere::engine {

// What a configuration's senders are made with.
struct SenderSetup {
    const std::optional<std::string>& network_interface;
    std::string_view interface_text;  // the interface, or "0.0.0.0" without one
    const std::shared_ptr<platform::Clock>& clock;
    const SenderPool& pool;  // the senders kept or made so far
};

// A route's bytes as the DMX monitor shows them.
struct MonitoredBytes {
    std::uint16_t number = 0;  // the universe; 0 for a TPM2.net output
    std::span<const std::uint8_t> bytes;
};

// Zeroes the universe and maps the slices into it.
void map_universe(std::uint8_t* channels, std::span<const FixtureSlice> slices, std::span<const LinRgba> pixels);

// What the universe routes (Art-Net, sACN) share: 512 channel bytes in the
// sender's staged packet.
template <class PlanType, class SenderType>
struct UniverseRoute {
    using Plan = PlanType;
    using Sender = SenderType;

    const Plan* plan = nullptr;
    Sender* sender = nullptr;
    std::size_t slot = 0;                 // the sender's staged packet
    std::uint8_t* channels = nullptr;     // its 512 channel bytes, or `unsent`'s
    std::unique_ptr<DmxUniverse> unsent;  // without a sender the route is mapped all the same (the monitor sees it)

    void bind() {
        if (sender) {
            channels = sender->channels(slot).data();
        } else {
            unsent = std::make_unique<DmxUniverse>();
            channels = unsent->data();
        }
    }
    void map(std::span<const LinRgba> pixels) { map_universe(channels, plan->slices, pixels); }
    MonitoredBytes monitored() const { return {plan->universe, {channels, kDmxUniverseSize}}; }
};

struct ArtNetRoute : UniverseRoute<PlannedArtNetUniverse, protocol::ArtNetSender> {
    static constexpr OutputProtocol kProtocol = OutputProtocol::ArtNet;
    static constexpr bool kFollowsInterface = true;
    static constexpr std::uint64_t kLogFailuresEvery = 300;

    static std::unique_ptr<Sender> make_sender(const Plan& plan, const SenderSetup& setup);
    static void retune(Sender&, const Plan&, const SenderSetup&) {}
    void stage() { slot = sender->stage_universe(plan->universe); }
    // An error; a route without a sender stays silent (its sender's creation was logged).
    void log_send_failure() const;
};

// The payload of a TPM2.net output: every fixture's bytes, refilled each frame.
struct Tpm2NetRoute {
    using Plan = PlannedTpm2NetOutput;
    using Sender = protocol::Tpm2NetSender;
    static constexpr OutputProtocol kProtocol = OutputProtocol::Tpm2;
    static constexpr bool kFollowsInterface = false;
    static constexpr std::uint64_t kLogFailuresEvery = 60;

    const Plan* plan = nullptr;
    Sender* sender = nullptr;
    std::size_t slot = 0;
    std::vector<std::uint8_t>* payload = nullptr;  // the sender's staged payload, or `unsent`
    std::unique_ptr<std::vector<std::uint8_t>> unsent;

    static std::unique_ptr<Sender> make_sender(const Plan& plan, const SenderSetup& setup);
    static void retune(Sender&, const Plan&, const SenderSetup&) {}
    void stage();
    void bind();
    void map(std::span<const LinRgba> pixels);
    MonitoredBytes monitored() const { return {0, *payload}; }
    // A warning, also for a route without a sender.
    void log_send_failure() const;
};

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

using OutputRoute = std::variant<ArtNetRoute, Tpm2NetRoute, SacnRoute>;

namespace detail {

template <class T, class Variant>
struct IndexIn;
template <class T, class... Ts>
struct IndexIn<T, std::variant<Ts...>> {
    static constexpr std::size_t value = [] {
        std::size_t i = 0;
        (void)((std::is_same_v<T, Ts> ? false : (++i, true)) && ...);
        return i;
    }();
};

template <std::size_t... I>
constexpr bool routes_follow_plans(std::index_sequence<I...>) {
    return (std::is_same_v<typename std::variant_alternative_t<I, OutputRoute>::Plan,
                           std::variant_alternative_t<I, PlannedOutput>> &&
            ...);
}

template <class Routes>
struct LogCheckEvery;
template <class... Routes>
struct LogCheckEvery<std::variant<Routes...>> {
    static constexpr std::uint64_t value = [] {
        std::uint64_t every = 0;
        ((every = std::gcd(every, Routes::kLogFailuresEvery)), ...);
        return every;
    }();
};

}  // namespace detail

static_assert(std::variant_size_v<OutputRoute> == std::variant_size_v<PlannedOutput> &&
                  detail::routes_follow_plans(std::make_index_sequence<std::variant_size_v<PlannedOutput>>{}),
              "one route type per planned output type, in the same order");

// The route type of a planned output type, and a route type's place in the list's variant.
template <class Plan>
using RouteFor = std::variant_alternative_t<detail::IndexIn<Plan, PlannedOutput>::value, OutputRoute>;
template <class Route>
inline constexpr std::size_t kRouteIndex = detail::IndexIn<Route, OutputRoute>::value;

// Frames whose counter is not a multiple of this log no route's failure.
inline constexpr std::uint64_t kLogFailuresCheckEvery = detail::LogCheckEvery<OutputRoute>::value;

}  // namespace glowmere::engine
