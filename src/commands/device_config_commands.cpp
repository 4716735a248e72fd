// Applying the device configuration: the one point where device, fixture,
// group and canvas changes reach the render loop's outputs.

#include <string>

#include "commands/command_support.hpp"
#include "project/output_config_builder.hpp"
#include "commands/register_commands.hpp"
#include "project/device_json.hpp"

namespace glowmere::commands {
namespace {

CommandResult apply_device_config(const CommandEnv& env) {
    std::string devices_json;
    {
        // Held for the whole build, the send and the result, so that the
        // message, the new offsets and the returned list describe one list.
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        auto& state = **locked;
        const auto& canvas = state.led_layout.canvas;
        if (auto sizes = project::check_output_config_sizes(state.devices, canvas); !sizes) return util::Err(sizes.error());
        auto config = project::build_output_config(state.devices, state.network_interface, canvas);
        // The rewritten offsets stay even when nothing can be sent.
        if (!state.render_sender) return util::Err(std::string(kRenderLoopNotStartedEffects));
        auto outcome = engine::try_send_render_command(*state.render_sender, engine::ApplyDeviceConfig{std::move(config)});
        if (!outcome.sent())
            return util::Err(with_reason("Senden der Geraete-Konfiguration fehlgeschlagen: ", outcome.reason()));
        devices_json = project::serialize_device_list_compact(state.devices);
    }
    emit_devices_updated(*env.shell);
    return ok_text(devices_json);
}

}  // namespace

void register_device_config_commands(Dispatcher& d) {
    d.add_sync("apply_device_config", no_args(), Uses::State, apply_device_config);
}

}  // namespace glowmere::commands
