#include "operations/export_operations.hpp"

#include <optional>
#include <vector>

#include "export/artnet_stream_export.hpp"
#include "export/export_device.hpp"
#include "export/offline_render_plan.hpp"
#include "export/offline_renderer.hpp"
#include "export/scn_export.hpp"
#include "export/scn_preparation.hpp"
#include "export/tpm2_export.hpp"
#include "export/wled_export.hpp"
#include "operations/device_store.hpp"
#include "project/output_config_builder.hpp"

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
        if (chosen.empty()) return op_err(ErrorKind::Refused, "Keine Geraete mit Fixtures konfiguriert.");
        return chosen;
    }
    for (std::size_t i = 0; i < rig.devices.size(); ++i)
        if (rig.devices[i].id == request.device_id) {
            if (rig.devices[i].fixtures.empty())
                return op_err(ErrorKind::Refused, "Keine Fixtures in diesem Device konfiguriert.");
            return std::vector<std::size_t>{i};
        }
    return op_err(ErrorKind::DeviceNotFound, request.device_id);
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

    // The rig is rendered as the render loop would render it: the same
    // size limits, the same pixel offsets, fixture index and canvas layout.
    if (auto sizes = project::check_output_config_sizes(rig->devices, rig->canvas); !sizes)
        return op_err(ErrorKind::Refused, sizes.error());
    const engine::OutputConfig config = project::build_output_config(rig->devices, std::nullopt, rig->canvas);

    std::vector<exports::ExportDevice> devices;
    std::vector<exports::OfflineRenderPlan> plans;
    std::vector<std::vector<exports::ExportFixture>> fixtures;
    for (const std::size_t i : *chosen) {
        devices.push_back(exports::export_device_of(rig->devices[i]));
        auto plan = exports::plan_offline_render(request.sequence, devices.back().fixtures, request.framerate);
        if (!plan) return op_err(ErrorKind::Refused, std::move(plan).error());
        plans.push_back(*plan);
        fixtures.push_back(devices.back().fixtures);
    }

    std::optional<exports::ScnPlan> scn;
    if (request.format == ExportFormat::Scn) {
        auto prepared = exports::prepare_scn_export(devices.front().spans, rig->devices[chosen->front()].export_konfiguration,
                                                    request.framerate, plans.front().frame_count);
        if (!prepared) return op_err(ErrorKind::Refused, std::move(prepared).error());
        scn = std::move(prepared).value();
    }

    exports::OfflineRenderer renderer(std::move(request.sequence), services.effect_registry, config,
                                      std::move(fixtures), plans.front(), request.framerate, cancel);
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
    return op_err(ErrorKind::Refused, "Unbekanntes Exportformat");
}

}  // namespace glowmere::operations
