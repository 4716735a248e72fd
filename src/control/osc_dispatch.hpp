#pragma once

// What an OSC packet does: "/glowmere/<path>" becomes the control action of
// that path (control/remote_actions.hpp).
// Bundles run their elements in order at once, whatever their time tag.
// Only the first argument of a message is looked at.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/remote_control.hpp"
#include "protocol/osc_packet.hpp"

namespace glowmere::control {

void dispatch_osc_packet(RemoteControl& control, const protocol::OscPacket& packet);

// One address as the command reference lists it, from the table the dispatch reads.
struct OscAddressReference {
    std::string_view address;   // "{id}" stands for any one segment
    std::string_view argument;  // what the first argument is; empty when none is read
    std::string_view summary;
};

std::vector<OscAddressReference> osc_address_reference();

// int32/int64 as they are (negative: 0); float32/double with the fraction cut
// off (negative and NaN: 0, 2^64 and above: 2^64 - 1); none for no argument
// or another kind.
std::optional<std::uint64_t> osc_arg_to_ms(const protocol::OscArgument* first);

// int32/int64/double converted to a 32-bit float, float32 as it is; none for
// no argument or another kind.
std::optional<float> osc_arg_to_brightness(const protocol::OscArgument* first);

// Text from a datagram made safe for one log line: bytes below 0x20 and 0x7F
// written as \xHH.
std::string escape_control_characters(std::string_view text);

}  // namespace glowmere::control
