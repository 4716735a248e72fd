// Writers of the device records; both layouts, every key always present.

#include "project/device_json.hpp"

namespace glowmere::project {

// The name must be one that kOutputProtocolNames holds, since read_protocol looks it up there when
// the text is read back.
void write_value(json::Writer& w, OutputProtocol protocol) { w.string(output_protocol_name(protocol)); }

void write_value(json::Writer& w, const DeviceStatus& status) {
    // There is no default case, so a compiler can warn when a new Kind is not handled. Such a kind
    // would otherwise write nothing and leave a key without its value.
    switch (status.kind) {
        case DeviceStatus::Kind::Connected: w.string("Connected"); return;
        case DeviceStatus::Kind::Disconnected: w.string("Disconnected"); return;
        // Error is written as an object because it carries data: failed("timeout") gives
        // {"Error":"timeout"} in the compact layout, the form the reader expects for index 2.
        case DeviceStatus::Kind::Error: w.begin_object().member("Error", status.error).end_object(); return;
    }
}

// Keys appear in the text in the order of these calls, here and in the writers below.
void write_value(json::Writer& w, const ConnectionInfo& c) {
    w.begin_object().member("ip", c.ip).member("port", c.port).end_object();
}

void write_value(json::Writer& w, const ControllerPort& p) {
    w.begin_object()
        .member("name", p.name)
        .member("pixel_count", p.pixel_count)
        .member("start_address", p.start_address)
        .member("start_universe", p.start_universe)
        .member("led_type", p.led_type)
        .member("ist_aux", p.ist_aux)
        .end_object();
}

// Each port is written through the ControllerPort overload above. The count is written as stored,
// not recomputed from the list.
void write_value(json::Writer& w, const ExportKonfiguration& e) {
    w.begin_object().member("ports", e.ports).member("controller_port_anzahl", e.controller_port_anzahl).end_object();
}

void write_value(json::Writer& w, const FixtureGruppe& g) {
    w.begin_object().member("id", g.id).member("name", g.name).member("fixture_ids", g.fixture_ids).end_object();
}

// The key spellings have to match the LedFixture table in the reader. A mismatch in a key marked
// Default there could pass unnoticed, with the stored value lost on the next read.
void write_value(json::Writer& w, const LedFixture& f) {
    w.begin_object()
        .member("id", f.id)
        .member("name", f.name)
        .member("led_type", f.led_type)
        .member("start_address", f.start_address)
        .member("universe", f.universe)
        .member("led_count", f.led_count)
        .member("pixel_offset", f.pixel_offset)
        .member("color_order", f.color_order)
        .member("color_temperature_kelvin", f.color_temperature_kelvin)
        .member("matrix_breite", f.matrix_breite)
        .member("matrix_serpentin", f.matrix_serpentin)
        .member("matrix_vertikal", f.matrix_vertikal)
        .member("matrix_start", f.matrix_start)
        .member("channel_align", f.channel_align)
        .member("reverse", f.reverse)
        .end_object();
}

void write_value(json::Writer& w, const Device& d) {
    // key leaves the object waiting for a value, so the protocol must be written before the next
    // member call.
    w.begin_object().member("id", d.id).member("name", d.name).key("protocol");
    write_value(w, d.protocol);  // engine's enum: not found through the writer's lookup
    w.member("connection", d.connection)
        .member("fixtures", d.fixtures)
        .member("status", d.status)
        .member("export_konfiguration", d.export_konfiguration)
        .member("fixture_gruppen", d.fixture_gruppen)
        .member("sacn_priority", d.sacn_priority)
        .end_object();
}

namespace {

// The unqualified write_value call lets argument-dependent lookup choose: this namespace's
// overload for a record, and json's, reached through w, for a vector.
template <class T>
std::string to_text(const T& value, json::Layout layout, int depth) {
    // Declared before w, which writes into it, so the string outlives the writer.
    std::string out;
    json::Writer w(out, layout, depth);
    write_value(w, value);
    return out;
}

}  // namespace

std::string serialize_device_list_pretty(const std::vector<Device>& devices, int depth) {
    return to_text(devices, json::Layout::Indented, depth);
}
// Compact text has no indentation, so the compact functions offer no depth and pass 0.
std::string serialize_device_list_compact(const std::vector<Device>& devices) {
    return to_text(devices, json::Layout::Compact, 0);
}
std::string serialize_device_pretty(const Device& device, int depth) {
    return to_text(device, json::Layout::Indented, depth);
}
std::string serialize_device_compact(const Device& device) { return to_text(device, json::Layout::Compact, 0); }
std::string serialize_led_fixture_pretty(const LedFixture& fixture, int depth) {
    return to_text(fixture, json::Layout::Indented, depth);
}
std::string serialize_led_fixture_compact(const LedFixture& fixture) {
    return to_text(fixture, json::Layout::Compact, 0);
}
std::string serialize_fixture_gruppe_compact(const FixtureGruppe& group) {
    return to_text(group, json::Layout::Compact, 0);
}

}  // namespace glowmere::project

namespace glowmere::engine {

// The names written here must match kLedTypeNames and kMatrixStartNames for the text to read back.
void write_value(json::Writer& w, LedType type) { w.string(led_type_name(type)); }
void write_value(json::Writer& w, MatrixStart start) { w.string(matrix_start_name(start)); }

}  // namespace glowmere::engine
