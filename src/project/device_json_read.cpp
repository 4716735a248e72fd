// Readers of the device records.

#include <array>

#include "json/read.hpp"
#include "json/record.hpp"
#include "project/device_json.hpp"
#include "protocol/output_protocol.hpp"

namespace glowmere::project {
namespace {

using json::field;
using json::Presence;

// read_enum receives just this table and the target, so the names have to stand in the order of
// LedType's enumerators.
constexpr std::array<std::string_view, 4> kLedTypeNames = {"RGB", "RGBW", "RGBCCT", "CCT"};
// read_value for DeviceStatus tests positions in this table: 0 is Connected, 1 is Disconnected and
// 2 is Error. Reordering the names would change what a text means, and the spellings must match
// those the status writer puts out.
constexpr std::array<std::string_view, 3> kStatusNames = {"Connected", "Disconnected", "Error"};

// Binds the protocol name table, so that the function has the two-argument shape a field reader
// needs. The Device table names it explicitly for its protocol field.
json::Status read_protocol(const json::Value& v, OutputProtocol& out) {
    return json::read_enum(v, out, protocol::kOutputProtocolNames);
}

// Bridges the two error types: the JSON error, with its position, becomes plain text, which is all
// that callers of the deserialize functions get.
template <class T>
util::Result<T> text_result(json::Result<T> r) {
    if (!r) return util::Err(r.error().to_string());
    // r is this function's own copy, so its value can be moved out and a long device list is not
    // copied.
    return std::move(r).value();
}

}  // namespace

// The tag argument carries no data and just selects the overload for a record type. The table is a
// function-local static, built once on the first call, with initialisation that is safe across
// threads, so the returned reference stays valid for later reads.
const json::RecordTable<ConnectionInfo>& record_table(json::TypeTag<ConnectionInfo>) {
    static const json::RecordTable<ConnectionInfo> table{
        "ConnectionInfo", {field("ip", &ConnectionInfo::ip), field("port", &ConnectionInfo::port)}};
    return table;
}

// ist_aux is the one key marked Presence::Default, so a port text without it can still be read.
const json::RecordTable<ControllerPort>& record_table(json::TypeTag<ControllerPort>) {
    static const json::RecordTable<ControllerPort> table{
        "ControllerPort",
        {
            field("name", &ControllerPort::name),
            field("pixel_count", &ControllerPort::pixel_count),
            field("start_address", &ControllerPort::start_address),
            field("start_universe", &ControllerPort::start_universe),
            field("led_type", &ControllerPort::led_type),
            field("ist_aux", &ControllerPort::ist_aux, Presence::Default),
        }};
    return table;
}

// The port list and the count are read independently; a count of 8 beside three ports is not
// compared or corrected here.
const json::RecordTable<ExportKonfiguration>& record_table(json::TypeTag<ExportKonfiguration>) {
    static const json::RecordTable<ExportKonfiguration> table{
        "ExportKonfiguration",
        {
            field("ports", &ExportKonfiguration::ports),
            field("controller_port_anzahl", &ExportKonfiguration::controller_port_anzahl),
        }};
    return table;
}

// The ids are read as plain strings without a check against the device's fixtures. An id that
// names no fixture stays in the group until something such as reorder_fixture_in_group drops it.
const json::RecordTable<FixtureGruppe>& record_table(json::TypeTag<FixtureGruppe>) {
    static const json::RecordTable<FixtureGruppe> table{"FixtureGruppe",
                                                        {
                                                            field("id", &FixtureGruppe::id),
                                                            field("name", &FixtureGruppe::name),
                                                            field("fixture_ids", &FixtureGruppe::fixture_ids),
                                                        }};
    return table;
}

// The keys from pixel_offset onward are marked Default, so texts that lack them still read. Three
// size fields name json::read_usize as their reader; because the reader comes after the presence
// argument, led_count has to spell out Presence::Required.
const json::RecordTable<LedFixture>& record_table(json::TypeTag<LedFixture>) {
    static const json::RecordTable<LedFixture> table{
        "LedFixture",
        {
            field("id", &LedFixture::id),
            field("name", &LedFixture::name),
            field("led_type", &LedFixture::led_type),
            field("start_address", &LedFixture::start_address),
            field("universe", &LedFixture::universe),
            field("led_count", &LedFixture::led_count, Presence::Required, json::read_usize),
            field("pixel_offset", &LedFixture::pixel_offset, Presence::Default, json::read_usize),
            field("color_order", &LedFixture::color_order, Presence::Default),
            field("color_temperature_kelvin", &LedFixture::color_temperature_kelvin, Presence::Default),
            field("matrix_breite", &LedFixture::matrix_breite, Presence::Default, json::read_usize),
            field("matrix_serpentin", &LedFixture::matrix_serpentin, Presence::Default),
            field("matrix_vertikal", &LedFixture::matrix_vertikal, Presence::Default),
            field("matrix_start", &LedFixture::matrix_start, Presence::Default),
            field("channel_align", &LedFixture::channel_align, Presence::Default),
            field("reverse", &LedFixture::reverse, Presence::Default),
        }};
    return table;
}

// Nested records and lists are read through the read_value overloads of their own types. protocol
// is the exception and takes read_protocol. export_konfiguration is marked Optional to go with its
// std::optional member, while fixture_gruppen and sacn_priority are marked Default.
const json::RecordTable<Device>& record_table(json::TypeTag<Device>) {
    static const json::RecordTable<Device> table{
        "Device",
        {
            field("id", &Device::id),
            field("name", &Device::name),
            field("protocol", &Device::protocol, Presence::Required, read_protocol),
            field("connection", &Device::connection),
            field("fixtures", &Device::fixtures),
            field("status", &Device::status),
            field("export_konfiguration", &Device::export_konfiguration, Presence::Optional),
            field("fixture_gruppen", &Device::fixture_gruppen, Presence::Default),
            field("sacn_priority", &Device::sacn_priority, Presence::Default),
        }};
    return table;
}

// The state names come from kStatusNames, the same table the reader matches against, so the
// description cannot drift from the accepted spellings.
json::VariantDescription describe_device_status() {
    return {"DeviceStatus",
            "a string naming the state, or an object with one key for a state that carries data (written by the "
            "program; any of these is accepted)",
            {{std::string(kStatusNames[0]), "none"},
             {std::string(kStatusNames[1]), "none"},
             {std::string(kStatusNames[2]), "string (the error text)"}}};
}

// The link text has to equal the name given in describe_device_status, or the two no longer refer
// to the same entry.
std::string json_type_text(json::TypeTag<DeviceStatus>) { return json::record_link("DeviceStatus"); }

// Accepts a bare state name or a one-key object. The text "Connected" gives index 0 and takes the
// unit path at the end; {"Error": "timeout"} gives index 2, its payload is read as a string, and
// out becomes failed("timeout").
json::Status read_value(const json::Value& v, DeviceStatus& out) {
    auto var = json::read_variant(v, kStatusNames);
    if (!var) return util::Err(std::move(var).error());
    if (var->index == 2) {
        // Error must carry a payload.
        auto data = json::expect_newtype_variant(*var);
        if (!data) return util::Err(std::move(data).error());
        // The text goes into a local first, so out is assigned after the payload has been read
        // successfully.
        std::string text;
        GLOWMERE_JSON_TRY(json::read_value(**data, text));
        out = DeviceStatus::failed(std::move(text));
        return json::ok();
    }
    // The two remaining states carry no data, so this check must pass before the index decides
    // between them.
    GLOWMERE_JSON_TRY(json::expect_unit_variant(*var));
    out = var->index == 0 ? DeviceStatus::connected() : DeviceStatus::disconnected();
    return json::ok();
}

// This reader and the five below pair read_record with the table of their own type. A new key
// therefore needs an entry in the table and a line in the writer, but no change here.
json::Status read_value(const json::Value& v, ConnectionInfo& out) {
    return json::read_record(v, out, record_table(json::type_tag<ConnectionInfo>));
}

json::Status read_value(const json::Value& v, ControllerPort& out) {
    return json::read_record(v, out, record_table(json::type_tag<ControllerPort>));
}

json::Status read_value(const json::Value& v, ExportKonfiguration& out) {
    return json::read_record(v, out, record_table(json::type_tag<ExportKonfiguration>));
}

json::Status read_value(const json::Value& v, FixtureGruppe& out) {
    return json::read_record(v, out, record_table(json::type_tag<FixtureGruppe>));
}

json::Status read_value(const json::Value& v, LedFixture& out) {
    return json::read_record(v, out, record_table(json::type_tag<LedFixture>));
}

json::Status read_value(const json::Value& v, Device& out) {
    return json::read_record(v, out, record_table(json::type_tag<Device>));
}

// The list goes to json's container reader, which calls read_value for each Device element. The
// qualified call matters because this namespace has readers for single records and none for a
// vector.
util::Result<std::vector<Device>> deserialize_device_list(std::string_view text) {
    return text_result(json::read_text<std::vector<Device>>(
        text, [](const json::Value& v, std::vector<Device>& out) { return json::read_value(v, out); }));
}

// The root here is a single record, so the unqualified call picks this namespace's own overload.
util::Result<ExportKonfiguration> deserialize_export_konfiguration(std::string_view text) {
    return text_result(json::read_text<ExportKonfiguration>(
        text, [](const json::Value& v, ExportKonfiguration& out) { return read_value(v, out); }));
}

util::Result<std::vector<LedFixture>> deserialize_led_fixture_list(std::string_view text) {
    return text_result(json::read_text<std::vector<LedFixture>>(
        text, [](const json::Value& v, std::vector<LedFixture>& out) { return json::read_value(v, out); }));
}

}  // namespace glowmere::project

namespace glowmere::engine {

// These definitions must stay in the same source file as kLedTypeNames, which has internal
// linkage. The spans point at constexpr arrays with static storage, so callers may keep them.
std::span<const std::string_view> enum_names(json::TypeTag<LedType>) { return project::kLedTypeNames; }
std::span<const std::string_view> enum_names(json::TypeTag<MatrixStart>) { return project::kMatrixStartNames; }

// Uses the same table as enum_names above, so the names listed for a type are the names it is read
// by.
json::Status read_value(const json::Value& v, LedType& out) { return json::read_enum(v, out, project::kLedTypeNames); }
json::Status read_value(const json::Value& v, MatrixStart& out) {
    return json::read_enum(v, out, project::kMatrixStartNames);
}

}  // namespace glowmere::engine

namespace glowmere::protocol {

// Returns the table read_protocol matches against, which keeps the listed and the accepted
// protocol names the same.
std::span<const std::string_view> enum_names(json::TypeTag<OutputProtocol>) { return kOutputProtocolNames; }

}  // namespace glowmere::protocol
