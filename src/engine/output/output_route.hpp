#pragma once

// The router's one route list: one route type per protocol (each in a file of
// its own, what it must offer in route_interface.hpp), in a closed variant in
// the planned outputs' order.

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/output/artnet_route.hpp"
#include "engine/output/output_config.hpp"
#include "engine/output/sacn_route.hpp"
#include "engine/output/tpm2net_route.hpp"

namespace glowmere::engine {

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
struct RouteProtocols;
template <class... Routes>
struct RouteProtocols<std::variant<Routes...>> {
    static constexpr std::uint64_t log_check_every = [] {
        std::uint64_t every = 0;
        ((every = std::gcd(every, Routes::kLogFailuresEvery)), ...);
        return every;
    }();
    // Each protocol of the table has exactly one route type.
    static constexpr bool one_per_protocol = [] {
        std::size_t routes[protocol::kOutputProtocolCount] = {};
        (++routes[protocol::output_protocol_index(Routes::kProtocol)], ...);
        for (std::size_t count : routes)
            if (count != 1) return false;
        return true;
    }();
};

}  // namespace detail

static_assert(std::variant_size_v<OutputRoute> == std::variant_size_v<PlannedOutput> &&
                  detail::routes_follow_plans(std::make_index_sequence<std::variant_size_v<PlannedOutput>>{}),
              "one route type per planned output type, in the same order");
static_assert(detail::RouteProtocols<OutputRoute>::one_per_protocol,
              "one route type per protocol of the protocol table");

// The route type of a planned output type.
template <class Plan>
using RouteFor = std::variant_alternative_t<detail::IndexIn<Plan, PlannedOutput>::value, OutputRoute>;

// Frames whose counter is not a multiple of this log no route's failure.
inline constexpr std::uint64_t kLogFailuresCheckEvery = detail::RouteProtocols<OutputRoute>::log_check_every;

}  // namespace glowmere::engine
