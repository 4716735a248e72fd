#pragma once

// The device list: add, change, remove and list the output controllers, set
// their sACN priority and choose the network interface. Changes stay in the
// device store until the device configuration is applied. Every change
// (not the export ports) is announced with "geraete-aktualisiert" when it
// succeeds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/operation_error.hpp"
#include "operations/services.hpp"
#include "project/device.hpp"

namespace glowmere::operations {

inline constexpr std::uint8_t kMaxSacnPriority = 200;

struct DeviceAddress {
    std::string name;
    std::string ip;
    std::uint16_t port = 0;
};

// The protocol a caller asked for: a known one, or the text it could not
// read (refused as UnknownProtocol once the store's lock was taken).
struct ProtocolChoice {
    std::optional<project::OutputProtocol> protocol;
    std::string given;
};

// Appends a new device (fresh id, Disconnected, sACN priority 100) and
// returns it. StatePoisoned, then UnknownProtocol.
OpResult<project::Device> add_device(const Services& services, DeviceAddress address, ProtocolChoice protocol);

// Sets name, address and port, then the protocol; name, address and port stay
// changed even when the protocol is refused. StatePoisoned, DeviceNotFound,
// UnknownProtocol.
OpStatus update_device(const Services& services, std::string_view id, DeviceAddress address, ProtocolChoice protocol);

OpStatus remove_device(const Services& services, std::string_view id);

// A copy of the list in insertion order; StatePoisoned.
OpResult<std::vector<project::Device>> list_devices(const Services& services);

// Stores the priority, lowered to 200.
OpStatus set_sacn_priority(const Services& services, std::string_view device_id, std::uint8_t priority);

// Replaces the whole list (a loaded project's devices).
OpStatus replace_devices(const Services& services, std::vector<project::Device> devices);

OpStatus set_network_interface(const Services& services, std::string ip);

// Replaces the device's export ports (none clears them). StatePoisoned, DeviceNotFound.
OpStatus set_export_konfiguration(const Services& services, std::string_view device_id,
                                  std::optional<project::ExportKonfiguration> konfiguration);

}  // namespace glowmere::operations
