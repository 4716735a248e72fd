/*
 * Builds the services object that the operations work on. Parts supplied in the init are moved in,
 * and most missing ones get a working default, so a caller can replace a single part and leave the
 * rest. The stores come last because they share one poison flag that must exist first.
 */
#include "operations/services.hpp"

#include "audio/portaudio_host.hpp"

namespace glowmere::operations {

std::shared_ptr<Services> make_services(ServicesInit init) {
    auto services = std::make_shared<Services>();
    services->render = std::move(init.render);
    // Shared as const: once set up, the registry is read through this pointer without being
    // changed.
    services->effect_registry = std::make_shared<const effects::EffectRegistry>(std::move(init.effect_registry));
    services->mcp_config = init.mcp_config ? std::move(init.mcp_config) : project::new_shared_mcp_config({});
    services->control_config =
        init.control_config ? std::move(init.control_config) : project::new_shared_control_config({});
    services->subsystems = init.subsystems ? std::move(init.subsystems) : std::make_shared<platform::Subsystems>();
    services->audio = std::move(init.audio);
    // Each audio part is tested on its own, so supplying only a clock still gives the default
    // host, permission and workers.
    if (!services->audio.host) services->audio.host = std::make_shared<audio::PortAudioHost>();
    if (!services->audio.permission) services->audio.permission = std::make_shared<audio::AuthorizedPermission>();
    if (!services->audio.workers) services->audio.workers = std::make_shared<audio::AudioWorkers>();
    if (!services->audio.clock) services->audio.clock = std::make_shared<platform::SystemClock>();
    services->blocking_work =
        init.blocking_work ? std::move(init.blocking_work) : std::make_shared<platform::BlockingWorkPool>();
    services->events = std::move(init.events);
    services->poison = util::new_shared_poison_flag();
    // All six stores below get this same flag, so a failure marked through one shows for the
    // others too.
    const util::SharePoison shared{services->poison};
    services->devices = std::make_shared<DeviceStore>(shared);
    services->intake = std::make_shared<IntakeStore>(shared, std::move(init.intake));
    services->cues = std::make_shared<CueStore>(shared);
    services->layout = std::make_shared<LayoutStore>(shared);
    // Master brightness starts at 1.0.
    services->brightness = std::make_shared<BrightnessStore>(shared, 1.0f);
    services->audio_capture = std::make_shared<AudioStore>(shared);
    return services;
}

}  // namespace glowmere::operations
