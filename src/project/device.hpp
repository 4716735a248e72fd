/*
 * Plain records that the JSON readers fill, the JSON writers print and the group edits change in
 * place, with Device as the root that owns the rest. Groups refer to fixtures by id string, not by
 * pointer, so copies stay independent, but nothing in these types keeps the ids in step with the
 * fixture list. The defaulted comparisons go member by member through the whole tree, so two
 * devices that differ only in connection status are unequal.
 */
#pragma once

// One output controller with its fixtures, connection state, export ports and
// fixture groups. Plain values: copying a Device copies everything it holds.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "project/led_fixture.hpp"
#include "protocol/output_protocol.hpp"

namespace glowmere::project {

using protocol::output_protocol_name;
using protocol::OutputProtocol;

struct ConnectionInfo {
    std::string ip;
    std::uint16_t port = 0;
    friend bool operator==(const ConnectionInfo&, const ConnectionInfo&) = default;
};

// Connected, Disconnected, or Error with a text.
struct DeviceStatus {
    enum class Kind : std::uint8_t { Connected, Disconnected, Error };
    Kind kind = Kind::Disconnected;
    std::string error;  // only for Kind::Error

    // The factories leave the text empty unless the kind is Error. Equality compares the text too,
    // so a leftover text would make two Connected values differ.
    static DeviceStatus connected() { return {Kind::Connected, {}}; }
    static DeviceStatus disconnected() { return {Kind::Disconnected, {}}; }
    static DeviceStatus failed(std::string text) { return {Kind::Error, std::move(text)}; }
    friend bool operator==(const DeviceStatus&, const DeviceStatus&) = default;
};

struct ControllerPort {
    std::string name;
    std::uint16_t pixel_count = 0;
    std::uint16_t start_address = 0;
    std::uint16_t start_universe = 0;
    LedType led_type = LedType::RGB;
    bool ist_aux = false;
    friend bool operator==(const ControllerPort&, const ControllerPort&) = default;
};

struct ExportKonfiguration {
    std::vector<ControllerPort> ports;
    // Stored on its own and not derived from ports.size().
    std::uint16_t controller_port_anzahl = 0;
    friend bool operator==(const ExportKonfiguration&, const ExportKonfiguration&) = default;
};

struct FixtureGruppe {
    std::string id;
    std::string name;
    std::vector<std::string> fixture_ids;
    friend bool operator==(const FixtureGruppe&, const FixtureGruppe&) = default;
};

struct Device {
    std::string id;
    std::string name;
    OutputProtocol protocol = OutputProtocol::ArtNet;
    ConnectionInfo connection;
    std::vector<LedFixture> fixtures;
    DeviceStatus status;
    // No configuration and a configuration with an empty port list are different values, also
    // under ==.
    std::optional<ExportKonfiguration> export_konfiguration;
    std::vector<FixtureGruppe> fixture_gruppen;
    std::uint8_t sacn_priority = 100;
    friend bool operator==(const Device&, const Device&) = default;
};

}  // namespace glowmere::project
