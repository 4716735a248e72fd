/*
 * Turns the stored device list, network interface and canvas into one message for the render loop.
 * The layout is read first and its lock released, then the device store is locked for the rest, so
 * the two locks are never held together here.
 */
#include "operations/device_config_operations.hpp"

#include "operations/state_events.hpp"
#include "project/output_plan/output_plan.hpp"
#include "project/output_plan/sacn_universe_range.hpp"
#include "util/log.hpp"
#include "util/log_targets.hpp"

namespace glowmere::operations {

static OpResult<std::vector<project::Device>> send_device_config(const Services& services) {
    std::optional<project::CanvasConfig> canvas;
    {
        auto layout = services.layout->lock();
        if (!layout) return op_err(ErrorKind::StatePoisoned);
        canvas = (*layout)->canvas;
    }
    auto locked = services.devices->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    auto& state = **locked;
    // Has to come before the build, which changes the stored devices; a refused rig therefore
    // keeps its old offsets.
    if (auto sizes = project::check_output_plan_sizes(state.devices, canvas); !sizes)
        return op_err(ErrorKind::Refused, sizes.error());
    auto config = project::build_output_plan(state.devices, state.network_interface, canvas);
    auto sent = services.render.send_now(engine::ApplyDeviceConfig{std::move(config)});
    if (!sent) return util::Err(std::move(sent).error());
    // Reached only after a successful send: such universes are logged, one warning per route, and
    // do not fail the call.
    for (const auto& route : project::unreceivable_sacn_universes(state.devices)) {
        log::warn(util::kDeviceCommandsLogTarget,
                  "sACN device '{}' sends universe {}, which E1.31 receivers ignore (they take {} to {})",
                  route.device_name, route.universe, project::kFirstSacnUniverse, project::kLastSacnUniverse);
    }
    return state.devices;
}

// The announcing forms the front doors call.

OpResult<std::vector<project::Device>> apply_device_config(const Services& services) {
    // The inner call has returned, and so released its lock, before the announcement is
    // considered.
    return devices_updated_if_ok(services, send_device_config(services));
}

}  // namespace glowmere::operations
