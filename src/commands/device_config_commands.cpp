// Applying the device configuration: the one point where device, fixture,
// group and canvas changes reach the render loop's outputs.

#include <string>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "operations/device_config_operations.hpp"
#include "project/device_json.hpp"

namespace glowmere::commands {
namespace {

CommandResult apply_device_config(const CommandEnv& env) {
    auto devices = operations::apply_device_config(*env.services);
    if (!devices)
        return util::Err(error_text(
            devices.error(),
            {kMutexLockPrefix, kRenderLoopNotStartedEffects, "Senden der Geraete-Konfiguration fehlgeschlagen: ", {}}));
    return ok_text(project::serialize_device_list_compact(*devices));
}

}  // namespace

void register_device_config_commands(Dispatcher& d) {
    d.about("Send the devices, fixtures, groups and canvas to the render loop's outputs",
            Answer::json_text("the device list"));
    d.add_sync("apply_device_config", no_args(), Uses::State, apply_device_config);
}

}  // namespace glowmere::commands
