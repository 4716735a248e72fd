/*
 * Drives the device tools by name with JSON arguments, as a client would, and checks three results
 * of each call: the reply text, the events sent to the shell and the commands queued for the
 * outputs. Adding and removing change the stored devices and raise an event, while
 * apply_device_config turns the stored list into one output command. The tests clear the recorded
 * events after their setup, so that the counts cover just the calls under test.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/render_command.hpp"
#include "json/reader.hpp"
#include "mcp/tool_call_support.hpp"
#include "operations/device_operations.hpp"
#include "support/planned_outputs.hpp"

using namespace glowmere;
using glowmere::testing::ok_text;
using glowmere::testing::QueueEnv;

namespace {

// The member `key` of a JSON object text, written back compactly.
std::string member(const std::string& object_json, std::string_view key) {
    // Both failure texts are in angle brackets, so a failed comparison tells broken JSON from an
    // absent key. A string value comes back with its quotes, which is why expected values such as
    // R"("Node")" carry them.
    auto parsed = json::parse(object_json);
    if (!parsed) return "<not JSON>";
    for (const auto& m : parsed->members())
        if (m.key == key) return json::to_text(m.value, json::Layout::Compact);
    return "<absent>";
}

// The port goes out as a JSON string, not a number, and the reply holds it as the number 6454.
std::string add_device(QueueEnv& q, std::string_view ip = "127.0.0.1", std::string_view port = "6454") {
    const std::string reply = ok_text(q.call(
        "add_device", R"({"name": "Node", "ip": ")" + std::string(ip) + R"(", "port": ")" + std::string(port) + "\"}"));
    // The id arrives as JSON text, so the quotes at both ends are cut off: "abc" has 5 characters,
    // and substr(1, 3) leaves abc.
    auto id = member(reply, "id");
    return id.size() > 2 ? id.substr(1, id.size() - 2) : id;
}

// The extra text is pasted in before the closing brace, so it has to begin with a comma unless it
// is empty. It may repeat a key from the fixed part to override it.
std::string fixture_args(const std::string& device_id, std::string_view more) {
    return R"({"device_id": ")" + device_id +
           R"(", "universe": 0, "name": "Strip", "led_type": "RGB", "start_address": 1, "led_count": "8", "pixel_offset": 0)" +
           std::string(more) + "}";
}

}  // namespace

TEST(DeviceTools, ListAndAdd) {
    QueueEnv q;
    // An argument the tool has no use for is ignored, not refused.
    EXPECT_EQ(ok_text(q.call("list_devices", R"({"x": 1})")), "[]");
    const std::string reply = ok_text(q.call("add_device", R"({"name": "Node", "ip": "127.0.0.1", "port": "6454"})"));
    EXPECT_EQ(member(reply, "name"), R"("Node")");
    EXPECT_EQ(member(reply, "protocol"), R"("ArtNet")");
    EXPECT_EQ(member(reply, "connection"), R"({"ip":"127.0.0.1","port":6454})");
    EXPECT_EQ(member(reply, "fixtures"), "[]");
    EXPECT_EQ(member(reply, "status"), R"("Disconnected")");
    EXPECT_EQ(member(reply, "export_konfiguration"), "null");
    EXPECT_EQ(member(reply, "fixture_gruppen"), "[]");
    EXPECT_EQ(member(reply, "sacn_priority"), "100");
    EXPECT_TRUE(reply.starts_with("{\n  \"id\": \"")) << reply;
    EXPECT_EQ(q.shell->events_named("geraete-aktualisiert").size(), 1u);
    // The event carries no device data, just null, so a listener has to fetch the list itself.
    EXPECT_EQ(q.shell->events_named("geraete-aktualisiert")[0].payload_json, "null");

    // The same name and address again is a second device.
    const std::string second = add_device(q);
    EXPECT_NE(second, member(reply, "id"));
    const std::string listed = ok_text(q.call("list_devices"));
    EXPECT_EQ(json::parse(listed)->items().size(), 2u);
    EXPECT_TRUE(q.sent().empty());  // nothing reaches the outputs before apply_device_config
}

TEST(DeviceTools, RemoveDevice) {
    QueueEnv q;
    const std::string a = add_device(q), b = add_device(q);
    // Drops the two events raised by the setup calls, so that the checks below see those of
    // remove_device alone.
    q.shell->clear();
    auto unknown = q.call("remove_device", R"({"device_id": "nope"})");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), (mcp::ToolError{-32602, "Device 'nope' not found"}));
    // A refused call changes nothing and therefore raises no event.
    EXPECT_TRUE(q.shell->events().empty());
    EXPECT_EQ(ok_text(q.call("remove_device", R"({"device_id": ")" + a + "\"}")), "Device '" + a + "' removed");
    EXPECT_EQ(q.shell->events_named("geraete-aktualisiert").size(), 1u);
    auto left = operations::list_devices(*q.env.services);
    ASSERT_EQ(left->size(), 1u);
    // The two devices share name and address, so the id alone decides which one goes.
    EXPECT_EQ((*left)[0].id, b);
}

TEST(DeviceTools, AddFixture) {
    QueueEnv q;
    const std::string device = add_device(q);
    q.shell->clear();
    // The type is checked first, before the device is looked up.
    for (const std::string& target : {device, std::string("nope")}) {
        // The arguments now hold led_type twice, "RGB" and then "rgb". The message names 'rgb', so
        // the later one counts, and the comparison is case-sensitive.
        auto lower = q.call("add_fixture", fixture_args(target, R"(, "led_type": "rgb")"));
        ASSERT_FALSE(lower.ok());
        EXPECT_EQ(lower.error(), (mcp::ToolError{-32602, "Unknown LED type: 'rgb'. Allowed: RGB, RGBW, RGBCCT, CCT"}));
    }
    auto missing = q.call("add_fixture", fixture_args("nope", ""));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), (mcp::ToolError{-32602, "Device 'nope' not found"}));
    EXPECT_TRUE(q.shell->events().empty());

    // "TopLeft" is not refused: the reply below shows "ObenLinks" in its place. A known name such
    // as "UntenRechts" further down is kept as given.
    const std::string strip = ok_text(q.call("add_fixture", fixture_args(device, R"(, "matrix_start": "TopLeft")")));
    EXPECT_EQ(member(strip, "name"), R"("Strip")");
    EXPECT_EQ(member(strip, "led_type"), R"("RGB")");
    EXPECT_EQ(member(strip, "led_count"), "8");
    EXPECT_EQ(member(strip, "color_order"), "[]");
    EXPECT_EQ(member(strip, "color_temperature_kelvin"), "4000");
    EXPECT_EQ(member(strip, "matrix_breite"), "0");
    EXPECT_EQ(member(strip, "matrix_serpentin"), "true");
    EXPECT_EQ(member(strip, "matrix_vertikal"), "false");
    EXPECT_EQ(member(strip, "matrix_start"), R"("ObenLinks")");
    EXPECT_EQ(member(strip, "channel_align"), "false");
    EXPECT_EQ(member(strip, "reverse"), "false");
    EXPECT_TRUE(strip.starts_with("{\n  \"id\": \"")) << strip;

    const std::string matrix = ok_text(q.call(
        "add_fixture",
        fixture_args(
            device,
            R"(, "matrix_breite": 4, "matrix_serpentin": false, "matrix_vertikal": true, "matrix_start": "UntenRechts")")));
    EXPECT_EQ(member(matrix, "matrix_breite"), "4");
    EXPECT_EQ(member(matrix, "matrix_serpentin"), "false");
    EXPECT_EQ(member(matrix, "matrix_vertikal"), "true");
    EXPECT_EQ(member(matrix, "matrix_start"), R"("UntenRechts")");
    // One event for the strip and one for the matrix; the three refused calls before them added
    // none.
    EXPECT_EQ(q.shell->events_named("geraete-aktualisiert").size(), 2u);

    // matrix_breite has to be a real number, whereas led_count is accepted as the string "8".
    auto strict = q.call("add_fixture", fixture_args(device, R"(, "matrix_breite": "4")"));
    ASSERT_FALSE(strict.ok());
    EXPECT_TRUE(strict.error().message.starts_with("failed to deserialize parameters: ")) << strict.error().message;
}

TEST(DeviceTools, ApplyRoutesTheArtNetUniverses) {
    QueueEnv q;
    const std::string device = add_device(q, "10.0.0.5", "6454");
    // Both fixtures start at address 1 but on different universes. The offset of 999 is a wrong
    // value on purpose, to show that applying replaces it.
    for (const char* universe : {"0", "1"})
        ok_text(q.call(
            "add_fixture",
            R"({"device_id": ")" + device + R"(", "universe": )" + universe +
                R"(, "name": "S", "led_type": "RGB", "start_address": 1, "led_count": 100, "pixel_offset": 999})"));
    q.shell->clear();
    EXPECT_EQ(ok_text(q.call("apply_device_config")), "Device config applied: 200 total pixels");
    EXPECT_EQ(q.shell->events_named("geraete-aktualisiert").size(), 1u);

    auto sent = q.sent();
    // Both universes travel in a single command. This has to hold before sent[0] is read, and
    // std::get throws if the command is of another kind.
    ASSERT_EQ(sent.size(), 1u);
    const auto& config = std::get<engine::ApplyDeviceConfig>(sent[0]).config;
    const auto artnet = glowmere::testing::planned<engine::PlannedArtNetUniverse>(config);
    ASSERT_EQ(artnet.size(), 2u);
    for (std::uint16_t u = 0; u < 2; ++u) {
        EXPECT_EQ(artnet[u]->target, "10.0.0.5:6454");
        EXPECT_EQ(artnet[u]->universe, u);
        ASSERT_EQ(artnet[u]->slices.size(), 1u);
        // Pixels are numbered on across the fixtures: the first takes 0 to 99, so the second
        // starts at 100.
        EXPECT_EQ(artnet[u]->slices[0].pixel_start, u * 100u);
    }
    auto devices = operations::list_devices(*q.env.services);
    // The computed offsets are written back to the stored devices too, not just into the command.
    EXPECT_EQ((*devices)[0].fixtures[0].pixel_offset, 0u);
    EXPECT_EQ((*devices)[0].fixtures[1].pixel_offset, 100u);
}

TEST(DeviceTools, ApplyCountsOtherProtocolsAndEmptyLists) {
    QueueEnv q;
    // With no devices a command is still sent, holding an empty plan.
    EXPECT_EQ(ok_text(q.call("apply_device_config")), "Device config applied: 0 total pixels");
    auto first = q.sent();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(
        glowmere::testing::planned<engine::PlannedArtNetUniverse>(std::get<engine::ApplyDeviceConfig>(first[0]).config)
            .empty());

    // An sACN device of 50 LEDs before the Art-Net device.
    auto sacn =
        operations::add_device(*q.env.services, {"sACN", "127.0.0.1", 5568}, {project::OutputProtocol::Sacn, "Sacn"});
    ASSERT_TRUE(sacn.ok());
    std::string fifty = fixture_args(sacn->id, "");
    // Swaps the three characters "8", quotes included, for a bare 50, so the count goes in as a
    // JSON number this time.
    fifty.replace(fifty.find("\"8\""), 3, "50");
    ok_text(q.call("add_fixture", fifty));
    const std::string artnet = add_device(q);
    ok_text(q.call("add_fixture", fixture_args(artnet, "")));
    // 50 LEDs on sACN plus 8 on Art-Net: the total covers both protocols.
    EXPECT_EQ(ok_text(q.call("apply_device_config")), "Device config applied: 58 total pixels");
    auto devices = operations::list_devices(*q.env.services);
    // The Art-Net fixture starts at pixel 50, after the sACN strip, so the numbering follows the
    // device list and does not restart for each protocol.
    EXPECT_EQ((*devices)[1].fixtures[0].pixel_offset, 50u);

    auto none = QueueEnv::without_render_loop();
    auto missing = none.call("apply_device_config");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), (mcp::ToolError{-32603, "Render loop not started"}));
    // The call fails before the event is raised, so listeners hear nothing of a config that was
    // not applied.
    EXPECT_TRUE(none.shell->events().empty());
}
