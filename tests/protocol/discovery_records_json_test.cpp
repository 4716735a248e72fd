/*
 * Compares the complete JSON text returned by the two record serialisers, so key order, separators
 * and number formatting are pinned along with the values. Each test serialises a list of one
 * record and then an empty list.
 */
#include "protocol/discovery_records_json.hpp"

#include <gtest/gtest.h>

namespace glowmere::protocol {
namespace {

TEST(ArtNetNodeJson, KeysInRecordOrder) {
    ArtNetNode n;
    n.ip_adresse = "10.0.0.7";
    n.universen_eingang = {1};
    n.universen_ausgang = {0, 2};
    n.anzahl_ports = 3;
    // The quotes inside the name must come out escaped as \", which the raw strings below show as
    // written.
    n.kurzname = "Node \"A\"";
    n.langname = "Long";
    n.mac_adresse = "00:11:22:33:44:55";
    n.firmware_version = "1.4";
    // The test never sets a port, so the 6454 expected here has to come from a default.
    EXPECT_EQ(artnet_nodes_json({n}),
              R"([{"ip_adresse":"10.0.0.7","port":6454,"kurzname":"Node \"A\"","langname":"Long",)"
              R"("mac_adresse":"00:11:22:33:44:55","firmware_version":"1.4","universen_eingang":[1],)"
              R"("universen_ausgang":[0,2],"anzahl_ports":3}])");
    EXPECT_EQ(artnet_nodes_json({}), "[]");
}

TEST(AdvatekControllerJson, KeysInRecordOrder) {
    const AdvatekController c{"10.0.0.20", "AA:BB:CC:DD:EE:FF", "PixLite", "8.1", "", "Mk1/Mk2", "sACN", 16};
    EXPECT_EQ(advatek_controllers_json({c}),
              R"([{"ip_adresse":"10.0.0.20","mac_adresse":"AA:BB:CC:DD:EE:FF","modell":"PixLite",)"
              R"("firmware":"8.1","nickname":"","generation":"Mk1/Mk2","protokoll":"sACN","anzahl_outputs":16}])");
    EXPECT_EQ(advatek_controllers_json({}), "[]");
}

}  // namespace
}  // namespace glowmere::protocol
