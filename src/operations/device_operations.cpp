/*
 * Edits the device list and network interface under the device store's lock. Most changes come in
 * pairs: an inner function locks, checks and edits, and a public one of the same base name passes
 * its result on to be announced. By then the inner function has returned and its lock is gone.
 * Listing and the export ports do without the pair, as neither is announced. Nothing here reaches
 * the render loop.
 */
#include "operations/device_operations.hpp"

#include <algorithm>

#include "operations/state_events.hpp"
#include "util/uuid.hpp"

namespace glowmere::operations {
namespace {

// Takes a protocol that is already known, so the caller has to check its ProtocolChoice first.
// Touches no shared state and needs no lock itself.
project::Device new_device(DeviceAddress address, project::OutputProtocol protocol) {
    project::Device device;
    device.id = util::new_uuid_v4();
    device.name = std::move(address.name);
    device.protocol = protocol;
    device.connection = {std::move(address.ip), address.port};
    device.status = project::DeviceStatus::disconnected();
    device.sacn_priority = 100;
    return device;
}

}  // namespace

static OpResult<project::Device> add_device_in_store(const Services& services, DeviceAddress address,
                                                     ProtocolChoice protocol) {
    auto locked = services.devices->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    // Checked before the device is built, so a refused protocol leaves the list as it was.
    if (!protocol.protocol) return op_err(ErrorKind::UnknownProtocol, std::move(protocol.given));
    auto device = new_device(std::move(address), *protocol.protocol);
    (*locked)->devices.push_back(device);
    // The list holds its own copy; later changes to the stored device do not show in the one
    // returned.
    return device;
}

static OpStatus update_device_in_store(const Services& services, std::string_view id, DeviceAddress address,
                                       ProtocolChoice protocol) {
    auto locked = services.devices->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    // The pointer leads into the locked list and must not be kept past this function, since
    // another caller may then add or remove devices.
    auto* device = find_device((*locked)->devices, id);
    // Comes before the protocol check, so an unknown id together with an unreadable protocol gives
    // DeviceNotFound and changes nothing.
    if (!device) return op_err(ErrorKind::DeviceNotFound, std::string(id));
    device->name = std::move(address.name);
    device->connection = {std::move(address.ip), address.port};
    if (!protocol.protocol) return op_err(ErrorKind::UnknownProtocol, std::move(protocol.given));
    device->protocol = *protocol.protocol;
    return op_ok();
}

static OpStatus remove_device_in_store(const Services& services, std::string_view id) {
    auto locked = services.devices->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    auto& devices = (*locked)->devices;
    auto it = std::find_if(devices.begin(), devices.end(), [&](const project::Device& d) { return d.id == id; });
    if (it == devices.end()) return op_err(ErrorKind::DeviceNotFound, std::string(id));
    // Later devices move up one place and the order is kept; pointers from find_device to this
    // device or those behind it no longer hold.
    devices.erase(it);
    return op_ok();
}

OpResult<std::vector<project::Device>> list_devices(const Services& services) {
    auto locked = services.devices->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    // The copy is made while the lock is still held, so the caller gets one consistent list and
    // may read it without locking.
    return (*locked)->devices;
}

static OpStatus set_sacn_priority_in_store(const Services& services, std::string_view device_id,
                                           std::uint8_t priority) {
    auto locked = services.devices->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    auto* device = find_device((*locked)->devices, device_id);
    if (!device) return op_err(ErrorKind::DeviceNotFound, std::string(device_id));
    // Only the upper end is limited: 250 is stored as 200, while 150 and 0 stay as they are. No
    // error tells the caller that the value was lowered.
    device->sacn_priority = std::min(priority, kMaxSacnPriority);
    return op_ok();
}

static OpStatus replace_devices_in_store(const Services& services, std::vector<project::Device> devices) {
    // Locals are destroyed in reverse order, so declaring this before the lock makes the old
    // devices go after the unlock; swapping the two lines would free the whole list while others
    // wait.
    std::vector<project::Device> previous;  // released after the lock
    auto locked = services.devices->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    previous.swap((*locked)->devices);
    (*locked)->devices = std::move(devices);
    return op_ok();
}

static OpStatus set_network_interface_in_store(const Services& services, std::string ip) {
    auto locked = services.devices->lock();
    // Stored as given, without a check of the text; an empty string still counts as a chosen
    // interface, not as none.
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    (*locked)->network_interface = std::move(ip);
    return op_ok();
}

OpStatus set_export_konfiguration(const Services& services, std::string_view device_id,
                                  std::optional<project::ExportKonfiguration> konfiguration) {
    auto locked = services.devices->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    auto* device = find_device((*locked)->devices, device_id);
    if (!device) return op_err(ErrorKind::DeviceNotFound, std::string(device_id));
    // Replaces the old value whole and merges nothing, so ports left out of the new one are gone.
    device->export_konfiguration = std::move(konfiguration);
    return op_ok();
}

// The announcing forms the front doors call.

OpResult<project::Device> add_device(const Services& services, DeviceAddress address, ProtocolChoice protocol) {
    return devices_updated_if_ok(services, add_device_in_store(services, std::move(address), std::move(protocol)));
}

OpStatus update_device(const Services& services, std::string_view id, DeviceAddress address, ProtocolChoice protocol) {
    return devices_updated_if_ok(services,
                                 update_device_in_store(services, id, std::move(address), std::move(protocol)));
}

OpStatus remove_device(const Services& services, std::string_view id) {
    return devices_updated_if_ok(services, remove_device_in_store(services, id));
}

OpStatus set_sacn_priority(const Services& services, std::string_view device_id, std::uint8_t priority) {
    return devices_updated_if_ok(services, set_sacn_priority_in_store(services, device_id, priority));
}

OpStatus replace_devices(const Services& services, std::vector<project::Device> devices) {
    return devices_updated_if_ok(services, replace_devices_in_store(services, std::move(devices)));
}

OpStatus set_network_interface(const Services& services, std::string ip) {
    return devices_updated_if_ok(services, set_network_interface_in_store(services, std::move(ip)));
}

}  // namespace glowmere::operations
