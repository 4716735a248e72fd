/*
 * Turns the records of a discovery run into compact JSON arrays. The two list functions pass their
 * whole vector to the JSON library, while the write_value overloads lay down the object for a
 * single record. Keys are string literals kept apart from the C++ field names, so renaming a field
 * leaves the output alone, whereas editing a literal or reordering the member calls changes what
 * readers receive.
 */
#include "protocol/discovery_records_json.hpp"

namespace glowmere::protocol {

void write_value(json::Writer& w, const ArtNetNode& n) {
    w.begin_object();
    w.member("ip_adresse", n.ip_adresse)
        .member("port", n.port)
        .member("kurzname", n.kurzname)
        .member("langname", n.langname)
        .member("mac_adresse", n.mac_adresse)
        .member("firmware_version", n.firmware_version)
        .member("universen_eingang", n.universen_eingang)
        .member("universen_ausgang", n.universen_ausgang)
        .member("anzahl_ports", n.anzahl_ports);
    w.end_object();
}

void write_value(json::Writer& w, const AdvatekController& c) {
    w.begin_object();
    w.member("ip_adresse", c.ip_adresse)
        .member("mac_adresse", c.mac_adresse)
        .member("modell", c.modell)
        .member("firmware", c.firmware)
        .member("nickname", c.nickname)
        .member("generation", c.generation)
        .member("protokoll", c.protokoll)
        .member("anzahl_outputs", c.anzahl_outputs);
    w.end_object();
}

std::string artnet_nodes_json(const std::vector<ArtNetNode>& nodes) {
    return json::to_json_text(nodes, json::Layout::Compact);
}

std::string advatek_controllers_json(const std::vector<AdvatekController>& controllers) {
    return json::to_json_text(controllers, json::Layout::Compact);
}

}  // namespace glowmere::protocol
