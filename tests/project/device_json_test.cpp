/*
 * Pins the JSON form of devices, fixtures and export settings in both directions. Builder
 * functions make records whose output is compared with golden texts, and some of these texts are
 * read back and compared with the records, so a changed field or default has to be carried into
 * both. Reading accepts objects and arrays, fills in defaults for optional fields and skips
 * unknown keys. Refusals are compared by their full text, including line and column.
 */
#include <gtest/gtest.h>

#include "project/device_json.hpp"
#include "store_test_support.hpp"

namespace gp = glowmere::project;

namespace {

using glowmere::test::golden;

gp::LedFixture default_fixture() {
    gp::LedFixture f;
    f.id = "fx-1";
    f.name = "Strip";
    f.led_type = gp::LedType::RGB;
    f.start_address = 1;
    f.universe = 0;
    f.led_count = 60;
    return f;
}

gp::Device default_device() {
    gp::Device d;
    d.id = "dev-1";
    d.name = "Controller";
    d.protocol = gp::OutputProtocol::ArtNet;
    d.connection = {"192.168.1.50", 6454};
    auto f = default_fixture();
    // Only this copy gets an order of its own; the fixture written alone keeps the default of its
    // type.
    f.color_order = {1, 0, 2};
    d.fixtures = {f};
    d.status = gp::DeviceStatus::disconnected();
    return d;
}

gp::Device full_device() {
    gp::Device d;
    d.id = "dev-2";
    d.name = "B\xC3\xBChne \"links\"";
    d.protocol = gp::OutputProtocol::Sacn;
    d.connection = {"10.0.0.7", 5568};
    // The literal is split because a hex escape takes in all hex digits that follow: b and e would
    // become part of \xBC. In the name above, h is no hex digit and ends the escape by itself.
    d.status = gp::DeviceStatus::failed(
        "Zeit\xC3\xBC"
        "berschreitung");
    d.export_konfiguration = gp::ExportKonfiguration{{{"P1", 170, 1, 3, gp::LedType::RGBW, true}}, 4};
    d.fixture_gruppen = {{"g1", "Alle", {"a", "b"}}};
    d.sacn_priority = 255;
    return d;
}

std::string read_error(std::string_view text) {
    auto r = gp::deserialize_device_list(text);
    return r.ok() ? std::string("<ok>") : r.error();
}

// A device list holding one device whose fixture list holds `fixture`.
std::string with_fixture(const std::string& fixture) {
    // Everything around the fixture is complete and valid, so an error in the result comes from
    // the fixture itself.
    return R"([{"id":"d","name":"n","protocol":"ArtNet","connection":{"ip":"1","port":1},"fixtures":[)" + fixture +
           R"(],"status":"Connected"}])";
}

}  // namespace

TEST(DeviceJson, GoldenLayouts) {
    EXPECT_EQ(gp::serialize_led_fixture_pretty(default_fixture()), golden("fixture_defaults_indented.json"));
    EXPECT_EQ(gp::serialize_led_fixture_compact(default_fixture()), golden("fixture_defaults_compact.json"));
    EXPECT_EQ(gp::serialize_device_pretty(default_device()), golden("device_defaults_indented.json"));
    EXPECT_EQ(gp::serialize_device_compact(default_device()), golden("device_defaults_compact.json"));
    EXPECT_EQ(gp::serialize_device_list_pretty({full_device()}), golden("device_list_full_indented.json"));
    EXPECT_EQ(gp::serialize_device_list_pretty({}), "[]");
    EXPECT_EQ(gp::serialize_device_list_compact({}), "[]");
    EXPECT_EQ(gp::serialize_fixture_gruppe_compact({"g1", "Alle", {"a"}}),
              R"({"id":"g1","name":"Alle","fixture_ids":["a"]})");
}

TEST(DeviceJson, BothLayoutsReadBackToTheSameRecords) {
    // The texts differ in layout and length, but full_device comes first in both, which is why
    // only index 0 is compared.
    for (const auto& text : {golden("device_list_full_indented.json"),
                             gp::serialize_device_list_compact({full_device(), default_device()})}) {
        auto devices = gp::deserialize_device_list(text);
        ASSERT_TRUE(devices.ok()) << devices.error();
        ASSERT_GE(devices->size(), 1u);
        EXPECT_EQ((*devices)[0], full_device());
    }
    auto compact = gp::deserialize_device_list("[" + golden("device_defaults_compact.json") + "]");
    ASSERT_TRUE(compact.ok());
    EXPECT_EQ(compact->at(0), default_device());
}

TEST(DeviceJson, DefaultsFilledAndNineKeysWrittenBack) {
    // Optional keys are left out and the given ones are unusual: led_type is an object with a null
    // value, color_order has six entries, and start_address and led_count are 0. The reader
    // accepts them all, since these values fit their types.
    auto devices = gp::deserialize_device_list(
        R"([{"id":"d","name":"n","protocol":"Tpm2","connection":{"ip":"x","port":65535},"fixtures":[{"id":"f","name":"s","led_type":{"RGBW":null},"start_address":0,"universe":2,"led_count":0,"matrix_serpentine":false,"matrix_hoehe":4,"color_order":[9,9,9,9,9,9]}],"status":{"Error":""},"export_konfiguration":null,"extra":{"a":[null]}}])");
    ASSERT_TRUE(devices.ok()) << devices.error();
    const auto& d = devices->at(0);
    EXPECT_FALSE(d.export_konfiguration.has_value());
    EXPECT_TRUE(d.fixture_gruppen.empty());
    EXPECT_EQ(d.sacn_priority, 100);
    EXPECT_EQ(d.status, gp::DeviceStatus::failed(""));
    const auto& f = d.fixtures.at(0);
    EXPECT_EQ(f.led_type, gp::LedType::RGBW);
    EXPECT_EQ(gp::channels_per_led(f.led_type), 4u);
    EXPECT_TRUE(f.matrix_serpentin);  // the misspelt key is just skipped
    EXPECT_EQ(f.color_temperature_kelvin, 4000);
    EXPECT_EQ(f.color_order.size(), 6u);
    EXPECT_EQ(f.start_address, 0);
    // Writing puts out the filled-in defaults too, with export_konfiguration as null and led_type
    // as a plain string. The keys extra, matrix_hoehe and matrix_serpentine were not kept when
    // reading, so loading and saving a text drops them.
    EXPECT_EQ(
        gp::serialize_device_compact(d),
        R"({"id":"d","name":"n","protocol":"Tpm2","connection":{"ip":"x","port":65535},"fixtures":[{"id":"f","name":"s","led_type":"RGBW","start_address":0,"universe":2,"led_count":0,"pixel_offset":0,"color_order":[9,9,9,9,9,9],"color_temperature_kelvin":4000,"matrix_breite":0,"matrix_serpentin":true,"matrix_vertikal":false,"matrix_start":"ObenLinks","channel_align":false,"reverse":false}],"status":{"Error":""},"export_konfiguration":null,"fixture_gruppen":[],"sacn_priority":100})");
}

TEST(DeviceJson, ArrayForms) {
    // Array elements are matched to fields by position. Device and fixture both give their first
    // six fields here, and the fields left out at the end take their defaults, such as 100 for
    // sacn_priority.
    auto devices =
        gp::deserialize_device_list(R"([["d","n","ArtNet",["ip",7],[["f","s","CCT",1,0,10]],"Disconnected"]])");
    ASSERT_TRUE(devices.ok()) << devices.error();
    EXPECT_EQ(devices->at(0).connection, (gp::ConnectionInfo{"ip", 7}));
    EXPECT_EQ(devices->at(0).fixtures.at(0).led_type, gp::LedType::CCT);
    EXPECT_EQ(devices->at(0).sacn_priority, 100);

    // columns counted by hand: the closing bracket of the short array
    EXPECT_EQ(read_error(R"([["d","n","ArtNet",["ip",7],[]]])"),
              "invalid length 5, expected struct Device with 9 elements at line 1 column 31");
    // The error lies where the inner array ends: column 25 is the bracket right after "ip".
    EXPECT_EQ(read_error(R"([["d","n","ArtNet",["ip"],[],"Connected"]])"),
              "invalid length 1, expected struct ConnectionInfo with 2 elements at line 1 column 25");
    const std::string short_fixture = with_fixture(R"(["f","s","RGB",1,0])");
    // The sixth element, led_count, has no default, so five are too few. The offset of 0] counts
    // from 0, so adding 2 gives the column of the bracket, counted from 1.
    EXPECT_EQ(read_error(short_fixture),
              "invalid length 5, expected struct LedFixture with 15 elements at line 1 column " +
                  std::to_string(short_fixture.find("0]") + 2));
    // a value too many: at that value's first byte
    EXPECT_EQ(read_error(R"([["d","n","ArtNet",["ip",7],[],"Connected",null,[],100,5]])"),
              "trailing characters at line 1 column 56");
    auto port = gp::deserialize_export_konfiguration(R"({"ports":[["P",1,2,3]],"controller_port_anzahl":1})");
    // Four elements stop before led_type, the fifth, and column 21 is the bracket that ends the
    // port.
    EXPECT_EQ(port.ok() ? "" : port.error(),
              "invalid length 4, expected struct ControllerPort with 6 elements at line 1 column 21");
}

TEST(DeviceJson, RefusalsWithTheirTexts) {
    // `marker`: the error is placed at the last byte of its first occurrence
    // (at a scalar's last byte, a key's closing quote, a record's closing brace).
    struct Case {
        std::string text;
        std::string message;
        std::string marker;
    };
    // base lacks protocol and status, and fx lacks led_type, so that each case can add these
    // itself or leave one out.
    const std::string base = R"("id":"d","name":"n","connection":{"ip":"1","port":1},"fixtures":[])";
    const std::string fx = R"("id":"f","name":"s","start_address":1,"universe":0,"led_count":1)";
    // A wrong type and a wrong range have different texts: 1.0 is an invalid type for a u16, while
    // -1 and 70000 are integers and so an invalid value. null is refused for fixture_gruppen and
    // color_order, although export_konfiguration takes it. The fixture with only universe and name
    // lacks several fields, and id, the first of them, is named. The duplicate needs the marker
    // with its comma, because "id" alone would match the first, valid key.
    const std::vector<Case> cases = {
        {"[{" + base + R"(,"status":"Connected"}])", "missing field `protocol`", R"("Connected"})"},
        {"[{" + base + R"(,"protocol":"artnet","status":"Connected"}])",
         "unknown variant `artnet`, expected one of `ArtNet`, `Tpm2`, `Sacn`", R"("artnet")"},
        {"[{" + base + R"(,"protocol":"Sacn","status":"Error"}])",
         "invalid type: unit variant, expected newtype variant", R"("Error")"},
        {"[{" + base + R"(,"protocol":"Sacn","status":"Offline"}])",
         "unknown variant `Offline`, expected one of `Connected`, `Disconnected`, `Error`", R"("Offline")"},
        {"[{" + base + R"(,"protocol":"Sacn","status":"Connected","sacn_priority":256}])",
         "invalid value: integer `256`, expected u8", "256"},
        {"[{" + base + R"(,"protocol":"Sacn","status":"Connected","fixture_gruppen":null}])",
         "invalid type: null, expected a sequence", "null"},
        {"[{" + base + R"(,"protocol":"Sacn","status":"Connected","id":"d"}])", "duplicate field `id`", R"(,"id")"},
        {R"([{"id":null}])", "invalid type: null, expected a string", "null"},
        {R"([{"connection":{"port":1}}])", "missing field `ip`", "1}"},
        {with_fixture("{" + fx + R"(,"led_type":"rgb"})"),
         "unknown variant `rgb`, expected one of `RGB`, `RGBW`, `RGBCCT`, `CCT`", R"("rgb")"},
        {with_fixture("{" + fx + R"(,"led_type":"RGB","color_temperature_kelvin":1.0})"),
         "invalid type: floating point `1.0`, expected u16", "1.0"},
        {with_fixture("{" + fx + R"(,"led_type":"RGB","color_temperature_kelvin":-1})"),
         "invalid value: integer `-1`, expected u16", "-1"},
        {with_fixture("{" + fx + R"(,"led_type":"RGB","color_temperature_kelvin":70000})"),
         "invalid value: integer `70000`, expected u16", "70000"},
        {with_fixture("{" + fx + R"(,"led_type":"RGB","pixel_offset":1.5})"),
         "invalid type: floating point `1.5`, expected usize", "1.5"},
        {with_fixture("{" + fx + R"(,"led_type":"RGB","color_order":[1,300]})"),
         "invalid value: integer `300`, expected u8", "300"},
        {with_fixture("{" + fx + R"(,"led_type":"RGB","color_order":null})"), "invalid type: null, expected a sequence",
         "null"},
        {with_fixture("{" + fx + R"(,"led_type":"RGB","matrix_start":"obenLinks"})"),
         "unknown variant `obenLinks`, expected one of `ObenLinks`, `ObenRechts`, `UntenLinks`, `UntenRechts`",
         R"("obenLinks")"},
        {with_fixture(R"({"universe":0,"name":"s"})"), "missing field `id`", R"("s"})"},
        {"5", "invalid type: integer `5`, expected a sequence", "5"},
        {"[5]", "invalid type: integer `5`, expected struct Device", "5"},
        {"[] x", "trailing characters", "x"},
    };
    for (const auto& c : cases) {
        const auto at = c.text.find(c.marker);
        // Without this check a marker that is not found would give npos, and adding its length
        // would wrap round to a small wrong column.
        ASSERT_NE(at, std::string::npos) << c.marker;
        const std::string expected = c.message + " at line 1 column " + std::to_string(at + c.marker.size());
        EXPECT_EQ(read_error(c.text), expected) << c.text;
    }

    // The whole list fails when its second device lacks `status`; the position
    // lies inside the second device (its closing brace on line 2).
    const std::string good = "{" + base + R"(,"protocol":"ArtNet","status":"Connected"})";
    const std::string bad = "{" + base + R"(,"protocol":"ArtNet"})";
    // The line break restarts the column count, so bad begins at column 1 and its closing brace
    // lies at column bad.size(). The valid devices around it do not save the list.
    EXPECT_EQ(read_error("[" + good + ",\n" + bad + "," + good + "]"),
              "missing field `status` at line 2 column " + std::to_string(bad.size()));
}

TEST(DeviceJson, ExportKonfigurationReader) {
    auto config = gp::deserialize_export_konfiguration(
        R"({"ports":[{"name":"P","pixel_count":1,"start_address":2,"start_universe":3,"led_type":"RGB"}],"controller_port_anzahl":1})");
    ASSERT_TRUE(config.ok()) << config.error();
    EXPECT_FALSE(config->ports.at(0).ist_aux);
    auto missing = gp::deserialize_export_konfiguration(
        R"({"ports":[{"name":"P","pixel_count":1,"start_address":2,"led_type":"RGB"}],"controller_port_anzahl":1})");
    // Column 73 is the brace that ends the port, where it is first certain that the field will not
    // come.
    EXPECT_EQ(missing.ok() ? "" : missing.error(), "missing field `start_universe` at line 1 column 73");
    auto null_config = gp::deserialize_export_konfiguration("null");
    EXPECT_EQ(null_config.ok() ? "" : null_config.error(),
              "invalid type: null, expected struct ExportKonfiguration at line 1 column 4");
}

TEST(LedType, ParseIsExact) {
    EXPECT_EQ(gp::parse_led_type("RGBCCT"), gp::LedType::RGBCCT);
    // Names are neither trimmed nor case-folded: one space before or after a valid name is enough
    // to refuse it.
    for (const char* bad : {"RGB ", "rgb", "Rgbw", "", " CCT"})
        EXPECT_FALSE(gp::parse_led_type(bad).has_value()) << bad;
    // The same refusal exists in German and in English, and both texts quote the input as it was
    // given.
    EXPECT_EQ(gp::unknown_led_type_message("rgb"), "Unbekannter LED-Typ: 'rgb'. Erlaubt: RGB, RGBW, RGBCCT, CCT");
    EXPECT_EQ(gp::unknown_led_type_message_mcp("X"), "Unknown LED type: 'X'. Allowed: RGB, RGBW, RGBCCT, CCT");
}
