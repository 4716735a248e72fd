// The device list: add, change, remove and list the output controllers and
// set their sACN priority. Changes stay in the application state until the
// front end applies the device configuration.

#include <algorithm>
#include <optional>
#include <string>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "project/device_json.hpp"
#include "util/uuid.hpp"

namespace glowmere::commands {
namespace {

constexpr std::uint8_t kMaxSacnPriority = 200;

std::string device_not_found(std::string_view id) { return "Device mit ID '" + std::string(id) + "' nicht gefunden"; }

// The first device with exactly this id.
project::Device* find_device(app::AppState& state, std::string_view id) {
    auto it = std::find_if(state.devices.begin(), state.devices.end(),
                           [&](const project::Device& d) { return d.id == id; });
    return it == state.devices.end() ? nullptr : &*it;
}

// Exactly "Tpm2" or "Sacn".
std::optional<project::OutputProtocol> parse_udp_protocol(std::string_view text) {
    if (text == "Tpm2") return project::OutputProtocol::Tpm2;
    if (text == "Sacn") return project::OutputProtocol::Sacn;
    return std::nullopt;
}

std::string unknown_udp_protocol(std::string_view text) { return "Unbekanntes UDP-Protokoll: " + std::string(text); }

project::Device new_device(std::string name, std::string ip, std::uint16_t port, project::OutputProtocol protocol) {
    project::Device device;
    device.id = util::new_uuid_v4();
    device.name = std::move(name);
    device.protocol = protocol;
    device.connection = {std::move(ip), port};
    device.status = project::DeviceStatus::disconnected();
    device.sacn_priority = 100;
    return device;
}

// Appends a new device; `protocol` none is the refused protocol text
// `protocol_text` (checked under the lock, after it was taken).
CommandResult append_new_device(const CommandEnv& env, std::string name, std::string ip, std::uint16_t port,
                                std::optional<project::OutputProtocol> protocol, std::string_view protocol_text) {
    std::string reply;
    {
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        if (!protocol) return util::Err(unknown_udp_protocol(protocol_text));
        auto device = new_device(std::move(name), std::move(ip), port, *protocol);
        reply = project::serialize_device_compact(device);
        (*locked)->devices.push_back(std::move(device));
    }
    emit_devices_updated(*env.shell);
    return ok_raw_json(std::move(reply));
}

CommandResult add_device(const CommandEnv& env, std::string name, std::string ip, std::uint16_t port) {
    return append_new_device(env, std::move(name), std::move(ip), port, project::OutputProtocol::ArtNet, {});
}

CommandResult add_udp_protocol_device(const CommandEnv& env, std::string name, std::string ip, std::uint16_t port,
                                      std::string protocol) {
    return append_new_device(env, std::move(name), std::move(ip), port, parse_udp_protocol(protocol), protocol);
}

CommandResult remove_device(const CommandEnv& env, std::string id) {
    {
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        auto& devices = (*locked)->devices;
        auto it = std::find_if(devices.begin(), devices.end(), [&](const project::Device& d) { return d.id == id; });
        if (it == devices.end()) return util::Err(device_not_found(id));
        devices.erase(it);
    }
    emit_devices_updated(*env.shell);
    return ok_null();
}

CommandResult list_devices(const CommandEnv& env) {
    std::vector<project::Device> copy;
    {
        auto locked = env.state->lock();
        // A poisoned lock lists nothing rather than failing.
        if (locked) copy = (*locked)->devices;
    }
    return ok_raw_json(project::serialize_device_list_compact(copy));
}

CommandResult update_device(const CommandEnv& env, std::string id, std::string name, std::string ip,
                            std::uint16_t port) {
    {
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        auto* device = find_device(**locked, id);
        if (!device) return util::Err(device_not_found(id));
        device->name = std::move(name);
        device->protocol = project::OutputProtocol::ArtNet;
        device->connection = {std::move(ip), port};
    }
    emit_devices_updated(*env.shell);
    return ok_null();
}

CommandResult update_udp_protocol_device(const CommandEnv& env, std::string id, std::string name, std::string ip,
                                         std::uint16_t port, std::string protocol) {
    {
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        auto* device = find_device(**locked, id);
        if (!device) return util::Err(device_not_found(id));
        // Name, address and port are taken even when the protocol text is refused.
        device->name = std::move(name);
        device->connection = {std::move(ip), port};
        auto parsed = parse_udp_protocol(protocol);
        if (!parsed) return util::Err(unknown_udp_protocol(protocol));
        device->protocol = *parsed;
    }
    emit_devices_updated(*env.shell);
    return ok_null();
}

CommandResult set_sacn_priority(const CommandEnv& env, std::string device_id, std::uint8_t priority) {
    {
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        auto* device = find_device(**locked, device_id);
        if (!device) return util::Err(device_not_found(device_id));
        device->sacn_priority = std::min(priority, kMaxSacnPriority);
    }
    emit_devices_updated(*env.shell);
    return ok_null();
}

}  // namespace

void register_device_commands(Dispatcher& d) {
    d.add_sync("add_device", args(arg<std::string>("name"), arg<std::string>("ip"), arg<std::uint16_t>("port")),
               Uses::State, add_device);
    d.add_sync("remove_device", args(arg<std::string>("id")), Uses::State, remove_device);
    d.add_sync("list_devices", no_args(), Uses::State, list_devices);
    d.add_sync("update_device",
               args(arg<std::string>("id"), arg<std::string>("name"), arg<std::string>("ip"),
                    arg<std::uint16_t>("port")),
               Uses::State, update_device);
    d.add_sync("add_udp_protocol_device",
               args(arg<std::string>("name"), arg<std::string>("ip"), arg<std::uint16_t>("port"),
                    arg<std::string>("protocol")),
               Uses::State, add_udp_protocol_device);
    d.add_sync("update_udp_protocol_device",
               args(arg<std::string>("id"), arg<std::string>("name"), arg<std::string>("ip"),
                    arg<std::uint16_t>("port"), arg<std::string>("protocol")),
               Uses::State, update_udp_protocol_device);
    d.add_sync("set_sacn_priority", args(arg<std::string>("deviceId"), arg<std::uint8_t>("priority")), Uses::State,
               set_sacn_priority);
}

}  // namespace glowmere::commands
