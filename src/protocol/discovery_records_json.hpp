#pragma once

// The JSON form of the discovery records, as the front end reads them: the
// Art-Net nodes and the Advatek controllers a discovery found, in the records'
// declared order.

#include <string>
#include <vector>

#include "json/writer.hpp"
#include "protocol/advatek_controller.hpp"
#include "protocol/artnet_node.hpp"

namespace glowmere::protocol {

void write_value(json::Writer& w, const ArtNetNode& node);
void write_value(json::Writer& w, const AdvatekController& controller);

// The compact JSON array of nodes.
std::string artnet_nodes_json(const std::vector<ArtNetNode>& nodes);

// The compact JSON array of controllers.
std::string advatek_controllers_json(const std::vector<AdvatekController>& controllers);

}  // namespace glowmere::protocol
