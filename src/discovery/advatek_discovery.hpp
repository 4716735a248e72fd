#pragma once

// Advatek discovery: two passes at once on one task. The Mk1/Mk2 pass
// broadcasts a 12-byte request to port 49150 and reads byte-coded replies;
// the Mk3 pass sends a 34-byte request to a multicast group on port 49151
// through the chosen interface and reads JSON replies. Each collects for the
// time-out counted from its own sends; the lists are then merged.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "discovery/discovery_request.hpp"
#include "protocol/advatek_controller.hpp"
#include "protocol/advatek_packet.hpp"
#include "util/result.hpp"

namespace glowmere::discovery {

using AdvatekList = std::vector<protocol::AdvatekController>;

struct AdvatekDiscoveryOptions {
    std::uint16_t mk12_port = protocol::kAdvatekMk12Port;
    std::uint16_t mk3_port = protocol::kAdvatekMk3Port;
    // The Mk1/Mk2 pass's second destination; tests keep it on loopback.
    std::uint32_t limited_broadcast = 0xFFFFFFFF;
};

struct AdvatekPassOutcomes {
    util::Result<AdvatekList> mk12;
    util::Result<AdvatekList> mk3;
};

// Both passes, run together until both have ended; each outcome is its list
// or the text of the step that failed.
boost::asio::awaitable<AdvatekPassOutcomes> discover_advatek_controllers(DiscoveryRequest request,
                                                                         AdvatekDiscoveryOptions options = {});

// The merged list: Mk1/Mk2 first; a controller whose non-empty MAC or whose
// address is already listed is dropped; a failed pass is logged and adds
// nothing.
AdvatekList merge_advatek_outcomes(AdvatekPassOutcomes outcomes);

// The command's work: both passes, the merge and the closing log line.
boost::asio::awaitable<AdvatekList> run_advatek_discovery(DiscoveryRequest request,
                                                          AdvatekDiscoveryOptions options = {});

}  // namespace glowmere::discovery
