#include "operations/export_operations.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/export_canvas_layout.hpp"
#include "export/export_device.hpp"
#include "export/offline_render_plan.hpp"
#include "export/offline_renderer.hpp"
#include "operations/device_store.hpp"
#include "project/output_plan/output_plan.hpp"

namespace glowmere::operations {
namespace {

struct RigCopy {
    std::vector<project::Device> devices;
    std::optional<project::CanvasConfig> canvas;
};

OpResult<RigCopy> copy_rig(const Services& services) {
    RigCopy rig;
    {
        auto devices = services.devices->lock();
        if (!devices) return op_err(ErrorKind::StatePoisoned);
        rig.devices = (*devices)->devices;
    }
    auto layout = services.layout->lock();
    if (!layout) return op_err(ErrorKind::StatePoisoned);
    rig.canvas = (*layout)->canvas;
    return rig;
}

// The exported devices, checked as the format asks.
OpResult<std::vector<const project::Device*>> exported_devices(ExportedDevices which, const std::string& device_id,
                                                               const RigCopy& rig) {
    std::vector<const project::Device*> chosen;
    if (which == ExportedDevices::EveryWithFixtures) {
        for (const auto& device : rig.devices)
            if (!device.fixtures.empty()) chosen.push_back(&device);
        if (chosen.empty()) return op_err(ErrorKind::NoDevicesWithFixtures);
        return chosen;
    }
    for (const auto& device : rig.devices)
        if (device.id == device_id) {
            if (device.fixtures.empty()) return op_err(ErrorKind::DeviceWithoutFixtures);
            return std::vector<const project::Device*>{&device};
        }
    return op_err(ErrorKind::DeviceNotFound, device_id);
}

// Each device is rendered over its own fixtures, at their stored pixel
// offsets, with its own canvas layout: what else the rig holds plays no part.
OpResult<std::vector<exports::OfflineRenderPlan>> plan_devices(const engine::Sequence& sequence,
                                                               std::span<const project::Device* const> stored,
                                                               const std::optional<project::CanvasConfig>& canvas,
                                                               std::uint32_t framerate,
                                                               std::vector<exports::ExportDevice>& devices) {
    std::vector<exports::OfflineRenderPlan> plans;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        auto layout = exports::build_canvas_layout(canvas, stored[i]->fixtures);
        if (!layout) return op_err(ErrorKind::Refused, std::move(layout).error());
        devices[i].canvas = std::move(layout).value();
        auto plan = exports::plan_offline_render(sequence, devices[i].fixtures, framerate);
        if (!plan) return op_err(ErrorKind::Refused, std::move(plan).error());
        // The device's pixel buffer must fit in memory as the live one must:
        // stored offsets are taken as they are, and one far out would
        // otherwise ask for a buffer beyond any machine.
        if (auto size = project::check_total_leds(std::max(plan->total_leds, plan->buffer_leds)); !size)
            return op_err(ErrorKind::Refused, size.error());
        plans.push_back(*plan);
    }
    return plans;
}

}  // namespace

OpResult<exports::ExportStats> export_sequence(const Services& services, ExportRequest request,
                                               const std::atomic<bool>* cancel) {
    const ExportFormatDescriptor* format = find_export_format(request.format);
    if (!format) return op_err(ErrorKind::UnknownExportFormat);
    // Checked here too, so no door can have a file written at a rate the
    // format cannot hold.
    if (!format->framerates.contains(request.framerate)) return op_err(ErrorKind::FramerateOutOfRange);

    auto rig = copy_rig(services);
    if (!rig) return util::Err(std::move(rig).error());
    auto stored = exported_devices(format->devices, request.device_id, *rig);
    if (!stored) return util::Err(std::move(stored).error());

    std::vector<exports::ExportDevice> devices;
    for (const project::Device* device : *stored) devices.push_back(exports::export_device_of(*device));
    if (format->announce) format->announce(devices, request.framerate);
    auto plans = plan_devices(request.sequence, *stored, rig->canvas, request.framerate, devices);
    if (!plans) return util::Err(std::move(plans).error());

    const ExportInput input{*stored, devices, *plans, request.framerate, request.path};
    PreparedExport prepared;
    if (format->prepare) {
        // The frames a preparation looks at come from a renderer of their
        // own: the file's frames are then rendered afresh from the start.
        exports::OfflineRenderer samples(request.sequence, services.effect_registry, devices, plans->front(),
                                         request.framerate, cancel);
        auto ready = format->prepare(input, samples);
        if (!ready) return op_err(ErrorKind::Refused, std::move(ready).error());
        prepared = std::move(ready).value();
    }

    exports::OfflineRenderer renderer(std::move(request.sequence), services.effect_registry, devices, plans->front(),
                                      request.framerate, cancel);
    auto written = format->write(renderer, input, prepared);
    if (!written) return op_err(ErrorKind::Refused, std::move(written).error());
    return std::move(written).value();
}

}  // namespace glowmere::operations
