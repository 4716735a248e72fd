// The command failures as the front end receives them from the real program.

#include "e2e_support.hpp"

using namespace glowmere::test;
using nlohmann::json;

namespace {

// One process and one device serve all the cases, so the checks after the loop can tell whether a
// refused call changed anything.
TEST(CommandFailuresThroughTheBridge, TextsOfUnknownIdsBadTypesAndBadValues) {
    BridgeProcess p;
    const auto device = new_device(p, "add_device", {{"name", "C"}, {"ip", "127.0.0.1"}, {"port", 6454}});
    const json fixture_args = {{"deviceId", device}, {"universe", 0},  {"name", "S"},     {"ledType", "RGB"},
                               {"startAddress", 1},  {"ledCount", 10}, {"pixelOffset", 0}};
    // args comes in by value, so each case works on its own copy and fixture_args stays as
    // written. That also lets calls nest: the RGBW case sets ledType first and then adds a
    // colorOrder.
    auto with = [&](json args, const std::string& key, json value) {
        args[key] = std::move(value);
        return args;
    };
    struct Case {
        std::string command;
        json args;
        std::string error;
    };
    // No effect is running in this test, so slot-1 does not exist. The set_parameter cases still
    // expect a text about the value, which pins that a bad value is reported ahead of an unknown
    // slot. The colour order [0, 1, 2] is refused for its length, three entries against the four
    // of RGBW.
    const std::vector<Case> cases = {
        {"remove_device", {{"id", "missing"}}, "Device mit ID 'missing' nicht gefunden"},
        {"add_fixture", with(fixture_args, "deviceId", "missing"), "Device mit ID 'missing' nicht gefunden"},
        {"remove_fixture", {{"deviceId", device}, {"fixtureId", "f"}}, "Fixture mit ID 'f' nicht gefunden"},
        {"add_fixture", with(fixture_args, "ledType", "GRB"),
         "Unbekannter LED-Typ: 'GRB'. Erlaubt: RGB, RGBW, RGBCCT, CCT"},
        {"add_fixture", with(with(fixture_args, "ledType", "RGBW"), "colorOrder", json{0, 1, 2}),
         "color_order hat 3 Eintraege, aber RGBW braucht 4"},
        {"add_udp_protocol_device",
         {{"name", "x"}, {"ip", "1"}, {"port", 1}, {"protocol", "ArtNet"}},
         "Unbekanntes UDP-Protokoll: ArtNet"},
        {"start_effect", {{"effectId", "nichts"}}, "Unbekannter Built-in-Effekt: 'nichts'"},
        {"get_effect_parameters", {{"effectId", "nichts"}}, "Unbekannter Built-in-Effekt: 'nichts'"},
        {"set_parameter",
         {{"slotId", "slot-1"}, {"id", "farbe"}, {"valueJson", R"({"Farbe":1})"}},
         "Unbekannter Parameterwert-Typ: 'Farbe'. Erlaubt: Integer, Float, Boolean, Color, Enum, Point2D"},
        {"set_parameter",
         {{"slotId", "slot-1"}, {"id", "farbe"}, {"valueJson", R"({"Color":{"r":1}})"}},
         "Color: 'g' fehlt oder ist keine Zahl"},
    };
    for (const auto& c : cases) {
        auto answer = p.call(c.command, c.args);
        EXPECT_EQ(answer["error"], c.error) << c.command << " " << c.args.dump();
    }
    auto not_json = p.call("set_parameter", {{"slotId", "slot-1"}, {"id", "farbe"}, {"valueJson", "rot"}});
    // rfind with start 0 can match at position 0 only, so this tests for a prefix. What follows
    // the prefix is left open.
    EXPECT_EQ(not_json["error"].get<std::string>().rfind("Ungueltiges JSON-Format: ", 0), 0u) << not_json.dump();
    // The argument reading refuses before any body runs, naming command and key.
    auto port = p.call("add_device", {{"name", "x"}, {"ip", "1"}, {"port", 70000}});
    // 70000 is beyond 65535, the largest UDP port.
    EXPECT_NE(port["error"].get<std::string>().find("`port`"), std::string::npos) << port.dump();
    // The one device left is the one from the start of the test; the refused add_device and
    // add_udp_protocol_device must not have added an entry.
    EXPECT_EQ(json::parse(p.call("list_devices")["ok"].dump()).size(), 1u);
    // Every failed call above left the device list as it was.
    EXPECT_TRUE(p.call("list_devices")["ok"][0]["fixtures"].empty());
}

}  // namespace
