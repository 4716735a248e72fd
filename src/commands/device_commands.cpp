// The device list: add, change, remove and list the output controllers and
// set their sACN priority. Changes stay in the device store until the front
// end applies the device configuration.

#include <string>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "operations/device_operations.hpp"
#include "project/device_json.hpp"
#include "protocol/output_protocol.hpp"

namespace glowmere::commands {
namespace {

// The defaults: kMutexLockPrefix, kRenderLoopNotStarted and empty send and reply prefixes. A queue
// error worded with this would be the bare reason.
const ErrorWording kWording{};

// Exactly one of the names the protocol table marks for these commands
// ("Tpm2", "Sacn"); any other text is refused by the operation.
operations::ProtocolChoice udp_protocol(std::string text) {
    // The lookup has to come before the move in the next line, which may leave text empty. The
    // text travels along with the choice, so the operation still has the name the caller sent.
    const auto chosen = protocol::udp_protocol_choice(text);
    return {chosen, std::move(text)};
}

// The serialised device is already compact JSON, so it goes out raw and arrives as an object.
// ok_text would quote it and the front end would receive a string, which would contradict the
// Answer::object declared at registration.
CommandResult added(operations::OpResult<project::Device> device) {
    if (!device) return util::Err(error_text(device.error(), kWording));
    return ok_raw_json(project::serialize_device_compact(*device));
}

// Shared by the bodies that answer null: the front end gets no updated device back and has to call
// list_devices to see the stored state.
CommandResult changed(const operations::OpStatus& status) {
    if (!status) return util::Err(error_text(status.error(), kWording));
    return ok_null();
}

// The port has passed the u16 conversion by now: 70000 is rejected before this body runs, while 80
// does arrive here. The protocol is fixed, so the choice carries no name text.
CommandResult add_device(const CommandEnv& env, std::string name, std::string ip, std::uint16_t port) {
    return added(operations::add_device(*env.services, {std::move(name), std::move(ip), port},
                                        {project::OutputProtocol::ArtNet, {}}));
}

CommandResult add_udp_protocol_device(const CommandEnv& env, std::string name, std::string ip, std::uint16_t port,
                                      std::string protocol) {
    // Built as a named value for the same reason as in update_udp_protocol_device.
    operations::ProtocolChoice choice = udp_protocol(std::move(protocol));
    return added(operations::add_device(*env.services, {std::move(name), std::move(ip), port}, std::move(choice)));
}

CommandResult list_devices(const CommandEnv& env) {
    // A poisoned lock lists nothing rather than failing.
    auto devices = operations::list_devices(*env.services);
    // The empty vector keeps the answer a list, so the front end needs no separate case for null
    // or an error.
    return ok_raw_json(project::serialize_device_list_compact(devices ? *devices : std::vector<project::Device>{}));
}

CommandResult update_device(const CommandEnv& env, std::string id, std::string name, std::string ip,
                            std::uint16_t port) {
    // Passes Art-Net whatever protocol the device had before. A TPM2.net or sACN device is meant
    // to be changed through update_udp_protocol_device.
    return changed(operations::update_device(*env.services, id, {std::move(name), std::move(ip), port},
                                             {project::OutputProtocol::ArtNet, {}}));
}

CommandResult update_udp_protocol_device(const CommandEnv& env, std::string id, std::string name, std::string ip,
                                         std::uint16_t port, std::string protocol) {
    // Named first: g++ 12 sees the choice's text as maybe uninitialized when
    // it is built inside the call's argument list.
    operations::ProtocolChoice choice = udp_protocol(std::move(protocol));
    // The id goes in as it is, since it selects the device, while the new field values are moved.
    return changed(
        operations::update_device(*env.services, id, {std::move(name), std::move(ip), port}, std::move(choice)));
}

}  // namespace

// Each about call must come directly before its add_sync, because the dispatcher attaches the
// pending line and answer to the next command added and then clears them.
void register_device_commands(Dispatcher& d) {
    d.about("Add an Art-Net device to the device list (sent to after apply_device_config)",
            Answer::object("the new device"));
    // The args order must match the body's parameters after env. Name and ip are both strings, so
    // swapping them would still compile and would store each in the other's place.
    d.add_sync("add_device", args(arg<std::string>("name"), arg<std::string>("ip"), arg<std::uint16_t>("port")),
               Uses::State, add_device);
    d.about("Remove a device by id", Answer::null());
    // A lambda is enough here, as the body just forwards the id and words the outcome.
    d.add_sync("remove_device", args(arg<std::string>("id")), Uses::State, [](const CommandEnv& env, std::string id) {
        return changed(operations::remove_device(*env.services, id));
    });
    d.about("List the devices with their fixtures, groups and export ports", Answer::list("the devices"));
    // With an empty argument list take_arguments has nothing to check, so no payload can lead to
    // an argument rejection.
    d.add_sync("list_devices", no_args(), Uses::State, list_devices);
    d.about("Change an Art-Net device's name and address", Answer::null());
    d.add_sync(
        "update_device",
        args(arg<std::string>("id"), arg<std::string>("name"), arg<std::string>("ip"), arg<std::uint16_t>("port")),
        Uses::State, update_device);
    d.about(
        "Add a TPM2.net or sACN device (protocol Tpm2 or Sacn; an sACN fixture's universe is its E1.31 universe, 1 to "
        "63999)",
        Answer::object("the new device"));
    // The protocol is declared as a plain string, so the argument reader accepts any text and the
    // reference prints just "string". The accepted names therefore have to be given in the line
    // above.
    d.add_sync("add_udp_protocol_device",
               args(arg<std::string>("name"), arg<std::string>("ip"), arg<std::uint16_t>("port"),
                    arg<std::string>("protocol")),
               Uses::State, add_udp_protocol_device);
    d.about("Change a device's name, address and protocol (Tpm2 or Sacn)", Answer::null());
    d.add_sync("update_udp_protocol_device",
               args(arg<std::string>("id"), arg<std::string>("name"), arg<std::string>("ip"),
                    arg<std::uint16_t>("port"), arg<std::string>("protocol")),
               Uses::State, update_udp_protocol_device);
    d.about("Set a device's sACN priority (capped at 200); it reaches the wire at the next `apply_device_config`",
            Answer::null());
    // The u8 type rejects 256 and -1 as invalid arguments. Values from 201 to 255 convert and are
    // passed on unchanged, so the cap at 200 is not applied here.
    d.add_sync("set_sacn_priority", args(arg<std::string>("deviceId"), arg<std::uint8_t>("priority")), Uses::State,
               [](const CommandEnv& env, std::string device_id, std::uint8_t priority) {
                   return changed(operations::set_sacn_priority(*env.services, device_id, priority));
               });
}

}  // namespace glowmere::commands
