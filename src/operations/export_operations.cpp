#include "operations/export_operations.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "export/artnet_stream_export.hpp"
#include "export/export_canvas_layout.hpp"
#include "export/export_device.hpp"
#include "export/offline_render_plan.hpp"
#include "export/offline_renderer.hpp"
#include "export/scn_export.hpp"
#include "export/scn_preparation.hpp"
#include "export/tpm2_export.hpp"
#include "export/wled_export.hpp"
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

// The indices of the exported devices in the rig, checked as the format asks.
OpResult<std::vector<std::size_t>> exported_devices(const ExportRequest& request, const RigCopy& rig) {
    std::vector<std::size_t> chosen;
    if (request.format == ExportFormat::ArtnetStream) {
        for (std::size_t i = 0; i < rig.devices.size(); ++i)
            if (!rig.devices[i].fixtures.empty()) chosen.push_back(i);
        if (chosen.empty()) return op_err(ErrorKind::NoDevicesWithFixtures);
        return chosen;
    }
    for (std::size_t i = 0; i < rig.devices.size(); ++i)
        if (rig.devices[i].id == request.device_id) {
            if (rig.devices[i].fixtures.empty()) return op_err(ErrorKind::DeviceWithoutFixtures);
            return std::vector<std::size_t>{i};
        }
    return op_err(ErrorKind::DeviceNotFound, request.device_id);
}

// The device's export records with its own canvas layout.
OpResult<exports::ExportDevice> exported_device(const project::Device& device,
                                                const std::optional<project::CanvasConfig>& canvas) {
    auto exported = exports::export_device_of(device);
    auto layout = exports::build_canvas_layout(canvas, device.fixtures);
    if (!layout) return op_err(ErrorKind::Refused, std::move(layout).error());
    exported.canvas = std::move(layout).value();
    return exported;
}

template <class T>
OpResult<T> refused_unless(util::Result<T> result) {
    if (!result) return op_err(ErrorKind::Refused, std::move(result).error());
    return std::move(result).value();
}

}  // namespace

OpResult<exports::ExportStats> export_sequence(const Services& services, ExportRequest request,
                                               const std::atomic<bool>* cancel) {
    auto rig = copy_rig(services);
    if (!rig) return util::Err(std::move(rig).error());
    auto chosen = exported_devices(request, *rig);
    if (!chosen) return util::Err(std::move(chosen).error());

    if (request.format == ExportFormat::Scn) {
        const auto device = exports::export_device_of(rig->devices[chosen->front()]);
        exports::log_scn_fixtures(device.spans, request.framerate);
    }

    // Each device is rendered over its own fixtures, at their stored pixel
    // offsets, with its own canvas layout: what else the rig holds plays no part.
    std::vector<exports::ExportDevice> devices;
    std::vector<exports::OfflineRenderPlan> plans;
    for (const std::size_t i : *chosen) {
        auto device = exported_device(rig->devices[i], rig->canvas);
        if (!device) return util::Err(std::move(device).error());
        devices.push_back(std::move(device).value());
        auto plan = exports::plan_offline_render(request.sequence, devices.back().fixtures, request.framerate);
        if (!plan) return op_err(ErrorKind::Refused, std::move(plan).error());
        // The device's pixel buffer must fit in memory as the live one must:
        // stored offsets are taken as they are, and one far out would
        // otherwise ask for a buffer beyond any machine.
        if (auto size = project::check_total_leds(std::max(plan->total_leds, plan->buffer_leds)); !size)
            return op_err(ErrorKind::Refused, size.error());
        plans.push_back(*plan);
    }

    std::optional<exports::ScnPlan> scn;
    if (request.format == ExportFormat::Scn) {
        // The frames logged before the checks come from a renderer of their
        // own: the file's frames are then rendered afresh from the start.
        exports::OfflineRenderer samples(request.sequence, services.effect_registry, devices, plans.front(),
                                         request.framerate, cancel);
        auto prepared =
            exports::prepare_scn_export(devices.front().spans, rig->devices[chosen->front()].export_konfiguration,
                                        request.framerate, plans.front().frame_count, samples);
        if (!prepared) return op_err(ErrorKind::Refused, std::move(prepared).error());
        scn = std::move(prepared).value();
    }

    exports::OfflineRenderer renderer(std::move(request.sequence), services.effect_registry, devices, plans.front(),
                                      request.framerate, cancel);
    const auto fps = static_cast<std::uint8_t>(request.framerate);  // 1..255 for the formats with a byte
    switch (request.format) {
        case ExportFormat::Scn: return refused_unless(exports::export_scn(renderer, plans.front(), *scn, request.path));
        case ExportFormat::Wled:
            return refused_unless(exports::export_wled(renderer, plans.front(), devices.front(), fps, request.path));
        case ExportFormat::Tpm2Serial:
        case ExportFormat::Tpm2Net: {
            const auto form =
                request.format == ExportFormat::Tpm2Net ? exports::Tpm2Form::Net : exports::Tpm2Form::Serial;
            return refused_unless(exports::export_tpm2(renderer, plans.front(), devices.front(), form, request.path));
        }
        case ExportFormat::ArtnetStream:
            return refused_unless(exports::export_artnet_stream(renderer, plans, devices, fps, request.path));
    }
    return op_err(ErrorKind::UnknownExportFormat);
}

}  // namespace glowmere::operations
