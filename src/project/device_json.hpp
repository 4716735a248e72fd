#pragma once

// JSON forms of the device records (Device and its sub-records, LedFixture):
// readers that give one error text with its position, and writers in the
// compact and the indented layout.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "project/device.hpp"

// The shared kinds' forms sit in their own namespace, where argument-dependent
// lookup from the json containers finds them.
namespace glowmere::engine {
json::Status read_value(const json::Value& v, LedType& out);
json::Status read_value(const json::Value& v, MatrixStart& out);
void write_value(json::Writer& w, LedType type);
void write_value(json::Writer& w, MatrixStart start);
std::span<const std::string_view> enum_names(json::TypeTag<LedType>);
std::span<const std::string_view> enum_names(json::TypeTag<MatrixStart>);
}  // namespace glowmere::engine

namespace glowmere::protocol {
std::span<const std::string_view> enum_names(json::TypeTag<OutputProtocol>);
}  // namespace glowmere::protocol

namespace glowmere::project {

using engine::read_value;
using engine::write_value;

// The names a matrix start is read by, in the enumeration's order.
inline constexpr std::array<std::string_view, 4> kMatrixStartNames = {"ObenLinks", "ObenRechts", "UntenLinks",
                                                                      "UntenRechts"};

// "status": "Connected", "Disconnected" or {"Error": "<text>"}.
json::VariantDescription describe_device_status();
std::string json_type_text(json::TypeTag<DeviceStatus>);

// The field tables the readers read with (and docs/records.md prints).
const json::RecordTable<ConnectionInfo>& record_table(json::TypeTag<ConnectionInfo>);
const json::RecordTable<ControllerPort>& record_table(json::TypeTag<ControllerPort>);
const json::RecordTable<ExportKonfiguration>& record_table(json::TypeTag<ExportKonfiguration>);
const json::RecordTable<FixtureGruppe>& record_table(json::TypeTag<FixtureGruppe>);
const json::RecordTable<LedFixture>& record_table(json::TypeTag<LedFixture>);
const json::RecordTable<Device>& record_table(json::TypeTag<Device>);

// --- reading (found by argument-dependent lookup from the json containers) ---
json::Status read_value(const json::Value& v, DeviceStatus& out);
json::Status read_value(const json::Value& v, ConnectionInfo& out);
json::Status read_value(const json::Value& v, ControllerPort& out);
json::Status read_value(const json::Value& v, ExportKonfiguration& out);
json::Status read_value(const json::Value& v, FixtureGruppe& out);
json::Status read_value(const json::Value& v, LedFixture& out);
json::Status read_value(const json::Value& v, Device& out);

// Whole texts; the error is "<message> at line L column C".
util::Result<std::vector<Device>> deserialize_device_list(std::string_view text);
util::Result<ExportKonfiguration> deserialize_export_konfiguration(std::string_view text);
util::Result<std::vector<LedFixture>> deserialize_led_fixture_list(std::string_view text);

// --- writing (found by argument-dependent lookup from json::Writer::member) ---
void write_value(json::Writer& w, OutputProtocol protocol);
void write_value(json::Writer& w, const DeviceStatus& status);
void write_value(json::Writer& w, const ConnectionInfo& connection);
void write_value(json::Writer& w, const ControllerPort& port);
void write_value(json::Writer& w, const ExportKonfiguration& config);
void write_value(json::Writer& w, const FixtureGruppe& group);
void write_value(json::Writer& w, const LedFixture& fixture);
void write_value(json::Writer& w, const Device& device);

// `depth`: the nesting level the value stands at in the surrounding document.
std::string serialize_device_list_pretty(const std::vector<Device>& devices, int depth = 0);
std::string serialize_device_list_compact(const std::vector<Device>& devices);
std::string serialize_device_pretty(const Device& device, int depth = 0);
std::string serialize_device_compact(const Device& device);
std::string serialize_led_fixture_pretty(const LedFixture& fixture, int depth = 0);
std::string serialize_led_fixture_compact(const LedFixture& fixture);
std::string serialize_fixture_gruppe_compact(const FixtureGruppe& group);

}  // namespace glowmere::project
