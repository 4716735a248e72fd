// The canvas, layout and export-port commands: the worked examples, the
// reply's layout and the failure texts, each leaving the state as it was.

#include "command_harness.hpp"

using glowmere::testing::CommandHarness;
using glowmere::testing::StateView;
using nlohmann::json;
namespace project = glowmere::project;

namespace {

// The canvas commands put their own prefix before the lock text, which the audio commands return
// bare.
constexpr const char* kPoisoned = "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside";

}  // namespace

TEST(CanvasCommands, FreshStartHasNoCanvas) {
    CommandHarness h;
    EXPECT_EQ(h.call("get_canvas_config").json, "null");
    // Placing a fixture does not create a canvas; the config is still null afterwards.
    EXPECT_EQ(h.call("set_canvas_fixture_position", R"({"fixtureId":"f","x":1,"y":2})").text(),
              "Kein Canvas konfiguriert");
    EXPECT_EQ(h.call("get_canvas_config").json, "null");
}

TEST(CanvasCommands, SizesAndPlacementsFollowTheWorkedExamples) {
    CommandHarness h;
    // Fields left out of the first call take the defaults: 100 for breite and 0 for polsterung.
    ASSERT_EQ(h.call("set_canvas_config", R"({"hoehe":50})").json, "null");
    EXPECT_EQ(h.call("get_canvas_config").json, R"({"breite":100,"hoehe":50,"polsterung":0,"platzierungen":{}})");

    // This placement is replaced as a whole by the next call for the same fixture, so its rotation
    // of 90 must not survive.
    ASSERT_TRUE(h.call("set_canvas_fixture_position", R"({"fixtureId":"f","x":3,"y":4,"rotation":90})").ok);
    // Without rotation the placement's rotation is 0 again.
    ASSERT_TRUE(h.call("set_canvas_fixture_position", R"({"fixtureId":"f","x":-5,"y":2147483647})").ok);
    // Stored as given: a rotation of 400 and a position outside the canvas.
    ASSERT_TRUE(h.call("set_canvas_fixture_position", R"({"fixtureId":"g","x":5000,"y":0,"rotation":400})").ok);
    // On an existing canvas null means unchanged: hoehe stays 50 and does not return to 100, and
    // the placements are kept.
    ASSERT_TRUE(h.call("set_canvas_config", R"({"breite":200,"hoehe":null})").ok);
    EXPECT_EQ(
        h.call("get_canvas_config").json,
        R"({"breite":200,"hoehe":50,"polsterung":0,"platzierungen":{"f":{"x":-5,"y":2147483647,"rotation":0},"g":{"x":5000,"y":0,"rotation":400}}})");

    // Removing an unknown fixture succeeds and changes nothing, as does removing one when there is
    // no canvas.
    ASSERT_EQ(h.call("remove_canvas_fixture", R"({"fixtureId":"nobody"})").json, "null");
    ASSERT_EQ(h.call("remove_canvas_fixture", R"({"fixtureId":"g"})").json, "null");
    EXPECT_EQ(h.call("get_canvas_config").json,
              R"({"breite":200,"hoehe":50,"polsterung":0,"platzierungen":{"f":{"x":-5,"y":2147483647,"rotation":0}}})");

    ASSERT_EQ(h.call("clear_canvas").json, "null");
    EXPECT_EQ(h.call("get_canvas_config").json, "null");
    EXPECT_EQ(h.call("remove_canvas_fixture", R"({"fixtureId":"f"})").json, "null");
    EXPECT_EQ(h.call("set_canvas_fixture_position", R"({"fixtureId":"f","x":0,"y":0})").text(),
              "Kein Canvas konfiguriert");
    // After a clear the defaults apply again; neither the old 200 by 50 nor the placement of f
    // comes back.
    ASSERT_TRUE(h.call("set_canvas_config").ok);
    EXPECT_EQ(h.call("get_canvas_config").json, R"({"breite":100,"hoehe":100,"polsterung":0,"platzierungen":{}})");
    // The largest sizes are kept as they are.
    ASSERT_TRUE(h.call("set_canvas_config", R"({"breite":4294967295,"hoehe":0,"polsterung":4294967295})").ok);
    EXPECT_EQ(h.call("get_canvas_config").json,
              R"({"breite":4294967295,"hoehe":0,"polsterung":4294967295,"platzierungen":{}})");
    // No command here emits an event or sends anything.
    EXPECT_TRUE(h.events().empty());
    EXPECT_EQ(h.queued(), 0u);
}

TEST(CanvasCommands, OutOfRangeArgumentsAreRefusedBeforeTheBody) {
    CommandHarness h;
    // A canvas exists, so the refusals below cannot be mistaken for the missing-canvas failure.
    ASSERT_TRUE(h.call("set_canvas_config").ok);
    // Each set breaks one limit: a fraction, one above and one below the signed 32-bit range, and
    // a rotation one past 65535.
    for (const char* args :
         {R"({"fixtureId":"f","x":1.5,"y":0})", R"({"fixtureId":"f","x":2147483648,"y":0})",
          R"({"fixtureId":"f","x":0,"y":-2147483649})", R"({"fixtureId":"f","x":0,"y":0,"rotation":65536})"}) {
        auto r = h.call("set_canvas_fixture_position", args);
        // rfind with position 0 tests for a prefix, which leaves the detail after it free to
        // change.
        EXPECT_EQ(r.text().rfind("command `set_canvas_fixture_position`: invalid argument", 0), 0u) << r.json;
    }
    // 4294967296 is one more than 32 bits can hold.
    EXPECT_FALSE(h.call("set_canvas_config", R"({"breite":4294967296})").ok);
    EXPECT_FALSE(h.call("set_canvas_config", R"({"polsterung":-1})").ok);
    EXPECT_EQ(h.call("get_canvas_config").json, R"({"breite":100,"hoehe":100,"polsterung":0,"platzierungen":{}})");
}

TEST(CanvasCommands, AHugeCanvasIsRefusedWhenTheConfigurationIsApplied) {
    CommandHarness h;
    // Applying needs a real device with a fixture on it, so that the placement below has something
    // to refer to.
    auto device = h.call("add_device", R"({"name":"D","ip":"127.0.0.1","port":6454})").value()["id"];
    auto fixture = h.call("add_fixture", json{{"deviceId", device},
                                              {"universe", 0},
                                              {"name", "F"},
                                              {"ledType", "RGB"},
                                              {"startAddress", 1},
                                              {"ledCount", 10},
                                              {"pixelOffset", 0}}
                                             .dump())
                       .value()["id"];
    // Both extreme values are accepted when stored. The size is judged only when the layout is
    // worked out in apply_device_config.
    ASSERT_TRUE(h.call("set_canvas_config", R"({"polsterung":4294967295})").ok);
    ASSERT_TRUE(h.call("set_canvas_fixture_position",
                       json{{"fixtureId", fixture}, {"x", -2147483648}, {"y", 2147483647}}.dump())
                    .ok);
    auto applied = h.call("apply_device_config");
    ASSERT_FALSE(applied.ok);
    EXPECT_EQ(applied.text().rfind("Canvas-Layout zu gross: ", 0), 0u) << applied.text();
    // The refusal comes before anything is sent to the render loop.
    EXPECT_EQ(h.queued(), 0u);
}

TEST(LedLayout, ReplacesTheWholeLayout) {
    CommandHarness h;
    // This canvas is here to be lost: a layout of {} names none, so the config must be null
    // afterwards.
    ASSERT_TRUE(h.call("set_canvas_config", R"({"breite":7})").ok);
    ASSERT_EQ(h.call("set_led_layout", R"({"layoutJson":"{}"})").json, "null");
    h.with_state([](StateView& s) { EXPECT_EQ(s.led_layout, project::LedLayout{}); });
    EXPECT_EQ(h.call("get_canvas_config").json, "null");

    // The layout uses the English keys fixture_positions and preview_visible, which fill
    // fixture_positionen and vorschau_sichtbar. Its canvas is incomplete, so hoehe becomes 100 and
    // the rotation 0.
    const std::string layout =
        R"({"fixture_positions":{"f":{"x":0.25,"y":0.5}},"preview_visible":false,"canvas":{"breite":20,"platzierungen":{"f":{"x":1,"y":2}}}})";
    ASSERT_TRUE(h.call("set_led_layout", json{{"layoutJson", layout}}.dump()).ok);
    h.with_state([](StateView& s) {
        EXPECT_FALSE(s.led_layout.vorschau_sichtbar);
        EXPECT_EQ(s.led_layout.fixture_positionen.at("f"), (project::FixturePosition{0.25, 0.5}));
    });
    EXPECT_EQ(h.call("get_canvas_config").json,
              R"({"breite":20,"hoehe":100,"polsterung":0,"platzierungen":{"f":{"x":1,"y":2,"rotation":0}}})");

    // Text after the end, a cut-off array and a key given twice are all refused.
    for (const char* bad : {"{} {}", "[", R"({"vorschau_sichtbar":true,"vorschau_sichtbar":false})"}) {
        auto r = h.call("set_led_layout", json{{"layoutJson", bad}}.dump());
        EXPECT_EQ(r.text().rfind("Layout-Deserialisierung fehlgeschlagen: ", 0), 0u) << r.json;
    }
    // The last good layout is still in place after the three failures.
    EXPECT_EQ(h.call("get_canvas_config").json,
              R"({"breite":20,"hoehe":100,"polsterung":0,"platzierungen":{"f":{"x":1,"y":2,"rotation":0}}})");
}

TEST(ExportKonfiguration, SetClearAndRefuse) {
    CommandHarness h;
    const std::string device = h.call("add_device", R"({"name":"D","ip":"127.0.0.1","port":6454})").value()["id"];
    // Events from adding the device are dropped, so the check at the end sees only those of the
    // export commands.
    h.clear_events();
    // The configuration travels as a string inside the JSON arguments, which is why the calls
    // build them with dump() and its escaping.
    const std::string ports =
        R"({"ports":[{"name":"P1","pixel_count":170,"start_address":1,"start_universe":0,"led_type":"RGB","ist_aux":false}],"controller_port_anzahl":4})";
    ASSERT_EQ(
        h.call("set_export_konfiguration", json{{"deviceId", device}, {"exportKonfigurationJson", ports}}.dump()).json,
        "null");
    auto stored = h.call("list_devices").value()[0]["export_konfiguration"];
    EXPECT_EQ(stored["controller_port_anzahl"], 4);
    EXPECT_EQ(stored["ports"][0]["name"], "P1");

    auto missing = h.call("set_export_konfiguration",
                          json{{"deviceId", device}, {"exportKonfigurationJson", R"({"ports":[]})"}}.dump());
    EXPECT_EQ(missing.text().rfind("Ungueltige ExportKonfiguration: missing field `controller_port_anzahl`", 0), 0u)
        << missing.text();
    // The failed call leaves the earlier configuration in force.
    EXPECT_EQ(h.call("list_devices").value()[0]["export_konfiguration"], stored);
    // The ports are valid here, so the unknown device is the only possible reason for the failure.
    EXPECT_EQ(h.call("set_export_konfiguration", json{{"deviceId", "nope"}, {"exportKonfigurationJson", ports}}.dump())
                  .text(),
              "Device mit ID 'nope' nicht gefunden");

    // A null configuration clears the stored one.
    ASSERT_TRUE(
        h.call("set_export_konfiguration", json{{"deviceId", device}, {"exportKonfigurationJson", nullptr}}.dump()).ok);
    EXPECT_TRUE(h.call("list_devices").value()[0]["export_konfiguration"].is_null());
    EXPECT_TRUE(h.events().empty());  // no event, although a device changed
}

// Pins the order of the steps: JSON text is parsed before the state is locked. Broken text
// therefore gives the parse error even on a poisoned state, while readable text gets as far as the
// lock.
TEST(CanvasCommands, APoisonedStateIsReportedAfterTheTextsAreRead) {
    CommandHarness h;
    h.poison_state();
    for (const char* command : {"set_canvas_config", "clear_canvas", "get_canvas_config"})
        EXPECT_EQ(h.call(command).text(), kPoisoned) << command;
    EXPECT_EQ(h.call("remove_canvas_fixture", R"({"fixtureId":"f"})").text(), kPoisoned);
    EXPECT_EQ(h.call("set_canvas_fixture_position", R"({"fixtureId":"f","x":0,"y":0})").text(), kPoisoned);
    EXPECT_EQ(h.call("set_led_layout", R"({"layoutJson":"["})").text().rfind("Layout-Deserialisierung", 0), 0u);
    EXPECT_EQ(h.call("set_led_layout", R"({"layoutJson":"{}"})").text(), kPoisoned);
    EXPECT_EQ(h.call("set_export_konfiguration", R"({"deviceId":"d","exportKonfigurationJson":"{"})")
                  .text()
                  .rfind("Ungueltige ExportKonfiguration: ", 0),
              0u);
    // Leaving the configuration out is allowed, so there is nothing to parse and the lock failure
    // shows.
    EXPECT_EQ(h.call("set_export_konfiguration", R"({"deviceId":"d"})").text(), kPoisoned);
}
