#pragma once

// What the router hands a route type and takes back from it. A route type
// (one per protocol, each in a file of its own, listed in output_route.hpp)
// holds a planned output, the sender found for its target at configuration
// time (null: none could be made) and where the mapping writes its bytes, so
// a frame does no lookups. What the router asks of a route type:
//   Plan, Sender, kProtocol   what it routes, the sender that serves it and its pool key
//   kFollowsInterface         its senders are made anew when the network interface changes
//   kLogFailuresEvery         failures are logged in frames whose counter is a multiple of it
//   make_sender(plan, setup)  makes the sender of a target that has none (logs as the render loop)
//   retune(sender, plan, setup)  a kept sender takes the plan's settings
//   stage(), bind()           stages its packet with its sender; once all are staged, takes where to write
//   map(pixels)               writes this frame's bytes (allocation-free)
//   monitored()               those bytes as the DMX monitor shows them
//   log_send_failure()        logs how its packet failed in the last frame, if it did

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/output/sender_pool.hpp"
#include "platform/clock.hpp"
#include "protocol/output_protocol.hpp"

namespace glowmere::engine {

using protocol::output_protocol_name;
using protocol::OutputProtocol;

// What a configuration's senders are made with.
struct SenderSetup {
    const std::optional<std::string>& network_interface;
    std::string_view interface_text;  // the interface, or "0.0.0.0" without one
    const std::shared_ptr<platform::Clock>& clock;
    const SenderPool& pool;  // the senders kept or made so far
};

// A route's bytes as the DMX monitor shows them.
struct MonitoredBytes {
    std::uint16_t number = 0;  // the universe; 0 for an output without universes
    std::span<const std::uint8_t> bytes;
};

}  // namespace glowmere::engine
