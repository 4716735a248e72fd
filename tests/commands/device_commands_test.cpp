// The device list commands: records as the front end receives them, the
// not-found and protocol texts, the sACN priority cap and the event.

#include <regex>

#include "command_harness.hpp"

using glowmere::testing::CommandHarness;
using nlohmann::json;

namespace {

// Runs the device commands through the harness and checks the answer, the stored list and the
// events of each change. Every test builds its own harness and so starts without devices. New ids
// differ on each run, so the add helper returns them for use in later calls. Where a test looks at
// events after some setup, it clears them first, so that only the commands in question are
// counted.
const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// Joins name and payload into one string, so a single comparison covers the number, order and
// content of the events.
std::vector<std::string> event_names(const CommandHarness& h) {
    std::vector<std::string> names;
    for (const auto& e : h.events()) names.push_back(e.name + " " + e.payload_json);
    return names;
}

std::string add(CommandHarness& h, const std::string& name, const std::string& ip = "10.0.0.1", int port = 6454) {
    auto r = h.call("add_device", json{{"name", name}, {"ip", ip}, {"port", port}}.dump());
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(r.ok) << r.json;
    return r.value()["id"];
}

TEST(DeviceCommands, AddDeviceAnswersTheNewRecordInItsKeyOrderAndAppendsIt) {
    CommandHarness h;
    // Empty texts and port 0 are accepted: the command stores the connection as given.
    auto r = h.call("add_device", R"({"name":"","ip":"","port":0})");
    ASSERT_TRUE(r.ok) << r.json;
    const std::string id = r.value()["id"];
    // The whole id must match: lowercase hex groups, with a 4 leading the third group and 8, 9, a
    // or b leading the fourth, as in a random (version 4) UUID.
    EXPECT_TRUE(std::regex_match(id, kUuid)) << id;
    // Compares the raw text, since parsing it into nlohmann::json would sort the keys and hide
    // their order.
    EXPECT_EQ(r.json, "{\"id\":\"" + id +
                          "\",\"name\":\"\",\"protocol\":\"ArtNet\",\"connection\":{\"ip\":\"\",\"port\":0},"
                          "\"fixtures\":[],\"status\":\"Disconnected\",\"export_konfiguration\":null,"
                          "\"fixture_gruppen\":[],\"sacn_priority\":100}");
    EXPECT_EQ(event_names(h), std::vector<std::string>{"geraete-aktualisiert null"});

    // Same name and address again: a second device with its own id, after the first.
    const std::string second = add(h, "");
    EXPECT_NE(second, id);
    auto list = h.call("list_devices").value();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], id);
    EXPECT_EQ(list[1]["id"], second);
}

TEST(DeviceCommands, UnknownIdsFailWithTheNotFoundTextAndChangeNothing) {
    CommandHarness h;
    add(h, "A");
    h.clear_events();
    const std::string text = "Device mit ID 'nope' nicht gefunden";
    EXPECT_EQ(h.call("remove_device", R"({"id":"nope"})").text(), text);
    EXPECT_EQ(h.call("update_device", R"({"id":"nope","name":"x","ip":"1","port":1})").text(), text);
    // The protocol is a valid one, so the unknown id is the only reason to fail.
    EXPECT_EQ(
        h.call("update_udp_protocol_device", R"({"id":"nope","name":"x","ip":"1","port":1,"protocol":"Tpm2"})").text(),
        text);
    EXPECT_EQ(h.call("set_sacn_priority", R"({"deviceId":"nope","priority":1})").text(), text);
    EXPECT_TRUE(h.events().empty());
    EXPECT_EQ(h.call("list_devices").value().size(), 1u);
}

TEST(DeviceCommands, RemoveKeepsTheOrderOfTheOthers) {
    CommandHarness h;
    // Declarators are initialised from left to right, so the devices are stored as A, B, C and the
    // removal takes the middle one.
    const auto a = add(h, "A"), b = add(h, "B"), c = add(h, "C");
    ASSERT_TRUE(h.call("remove_device", json{{"id", b}}.dump()).ok);
    auto list = h.call("list_devices").value();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], a);
    EXPECT_EQ(list[1]["id"], c);
}

TEST(DeviceCommands, UpdateDeviceTurnsAnyDeviceIntoArtNetAndKeepsTheRest) {
    CommandHarness h;
    auto r = h.call("add_udp_protocol_device", R"({"name":"S","ip":"10.0.0.9","port":5568,"protocol":"Sacn"})");
    ASSERT_TRUE(r.ok) << r.json;
    EXPECT_EQ(r.value()["protocol"], "Sacn");
    const std::string id = r.value()["id"];
    // 150 differs from the default of 100, so the check further down can tell a kept priority from
    // a reset one.
    ASSERT_TRUE(h.call("set_sacn_priority", json{{"deviceId", id}, {"priority", 150}}.dump()).ok);
    h.clear_events();
    auto u = h.call("update_device", json{{"id", id}, {"name", "N"}, {"ip", "10.0.0.2"}, {"port", 6454}}.dump());
    EXPECT_TRUE(u.ok);
    EXPECT_EQ(u.json, "null");
    auto device = h.call("list_devices").value()[0];
    EXPECT_EQ(device["protocol"], "ArtNet");
    EXPECT_EQ(device["name"], "N");
    EXPECT_EQ(device["connection"], (json{{"ip", "10.0.0.2"}, {"port", 6454}}));
    EXPECT_EQ(device["sacn_priority"], 150);
    EXPECT_EQ(event_names(h), std::vector<std::string>{"geraete-aktualisiert null"});
}

TEST(DeviceCommands, UdpProtocolTextsAreExact) {
    CommandHarness h;
    // Protocol names are case-sensitive: "sacn" is refused where "Sacn" is accepted, and no device
    // is added.
    EXPECT_EQ(h.call("add_udp_protocol_device", R"({"name":"x","ip":"1","port":1,"protocol":"sacn"})").text(),
              "Unbekanntes UDP-Protokoll: sacn");
    EXPECT_TRUE(h.call("list_devices").value().empty());
    EXPECT_TRUE(h.events().empty());

    auto r = h.call("add_udp_protocol_device", R"({"name":"T","ip":"10.0.0.3","port":65506,"protocol":"Tpm2"})");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value()["protocol"], "Tpm2");
    EXPECT_EQ(r.value()["sacn_priority"], 100);
    const std::string id = r.value()["id"];
    h.clear_events();

    // A refused protocol still leaves the new name, address and port, without an event.
    EXPECT_EQ(h.call("update_udp_protocol_device",
                     json{{"id", id}, {"name", "T2"}, {"ip", "10.0.0.4"}, {"port", 7}, {"protocol", "ArtNet"}}.dump())
                  .text(),
              "Unbekanntes UDP-Protokoll: ArtNet");
    auto device = h.call("list_devices").value()[0];
    EXPECT_EQ(device["name"], "T2");
    EXPECT_EQ(device["connection"], (json{{"ip", "10.0.0.4"}, {"port", 7}}));
    // The protocol is the one field that keeps its old value after the refusal.
    EXPECT_EQ(device["protocol"], "Tpm2");
    EXPECT_TRUE(h.events().empty());

    ASSERT_TRUE(h.call("update_udp_protocol_device",
                       json{{"id", id}, {"name", "T3"}, {"ip", "10.0.0.4"}, {"port", 7}, {"protocol", "Sacn"}}.dump())
                    .ok);
    EXPECT_EQ(h.call("list_devices").value()[0]["protocol"], "Sacn");
}

TEST(DeviceCommands, SacnPriorityIsCappedAt200WhateverTheProtocol) {
    CommandHarness h;
    // add_device makes an ArtNet device, so the cap is seen to apply without the device using
    // sACN.
    const auto id = add(h, "A");
    struct Case {
        int given;
        int stored;
    };
    // Values up to 200 are stored unchanged and larger ones become 200, so 250 is lowered while
    // 199 stays. 0 is kept as a real value and not replaced by the default of 100.
    for (const Case c : {Case{250, 200}, Case{0, 0}, Case{200, 200}, Case{199, 199}}) {
        ASSERT_TRUE(h.call("set_sacn_priority", json{{"deviceId", id}, {"priority", c.given}}.dump()).ok);
        EXPECT_EQ(h.call("list_devices").value()[0]["sacn_priority"], c.stored) << c.given;
    }
    // 300 is no byte: refused before the body runs.
    auto r = h.call("set_sacn_priority", json{{"deviceId", id}, {"priority", 300}}.dump());
    EXPECT_FALSE(r.ok);
    // The argument is an unsigned byte, so 250 reaches the cap but 300 already fails while the
    // arguments are read. The text has to name the argument at fault.
    EXPECT_NE(r.text().find("priority"), std::string::npos) << r.text();
}

TEST(DeviceCommands, PoisonedLockFailsChangesAndListsNothing) {
    CommandHarness h;
    // Added before the lock is poisoned, so the empty list at the end means a hidden device and
    // not an empty store.
    const auto id = add(h, "A");
    h.poison_state();
    h.clear_events();
    const std::string text = "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside";
    EXPECT_EQ(h.call("add_device", R"({"name":"x","ip":"1","port":1})").text(), text);
    // The protocol is wrong as well, but the lock's text is expected: the lock is taken before the
    // protocol is looked at.
    EXPECT_EQ(h.call("add_udp_protocol_device", R"({"name":"x","ip":"1","port":1,"protocol":"bad"})").text(), text);
    EXPECT_EQ(h.call("remove_device", json{{"id", id}}.dump()).text(), text);
    EXPECT_EQ(h.call("update_device", json{{"id", id}, {"name", "x"}, {"ip", "1"}, {"port", 1}}.dump()).text(), text);
    EXPECT_EQ(h.call("set_sacn_priority", json{{"deviceId", id}, {"priority", 1}}.dump()).text(), text);
    EXPECT_EQ(h.call("set_network_interface", R"({"ip":"10.0.0.1"})").text(), text);
    // Listing does not report the poisoned lock; it succeeds with an empty list, so a caller
    // cannot tell this from having no devices.
    auto list = h.call("list_devices");
    EXPECT_TRUE(list.ok);
    EXPECT_EQ(list.json, "[]");
    EXPECT_TRUE(h.events().empty());
}

}  // namespace
