/*
 * Holds the table that lets one export operation serve every file format. Each record pairs a
 * format with its device choice, its frame rates and plain function pointers to small adapters,
 * which pick what their exporter needs out of ExportInput. The export operation looks a record up,
 * calls announce and prepare where they are set, then write, handing it what prepare returned.
 */
#include "operations/export_formats.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "export/artnet_stream_export.hpp"
#include "export/scn_export.hpp"
#include "export/tpm2_export.hpp"
#include "export/wled_export.hpp"

namespace glowmere::operations {
namespace {

// SCN files play at most 120 frames a second; the other formats store the
// rate in one byte.
constexpr FramerateRange kScnFramerates{1, 120};
// highest_export_framerate in export_framerate.hpp states the same upper ends, 120 and 255, as
// numbers of its own, so a range changed here has to be changed there too.
constexpr FramerateRange kByteFramerates{1, 255};

// The rate as the byte WLED and Art-Net stream files hold: their range keeps
// it within one (asserted below), so nothing is cut.
std::uint8_t framerate_byte(std::uint32_t framerate) { return static_cast<std::uint8_t>(framerate); }

void announce_scn(std::span<const exports::ExportDevice> devices, std::uint32_t framerate) {
    // front() needs at least one device. SCN is a Named format, for which exported_devices returns
    // exactly one or fails.
    exports::log_scn_fixtures(devices.front().spans, framerate);
}

util::Result<PreparedExport> prepare_scn(const ExportInput& in, exports::FrameSource& samples) {
    // The samples come from a renderer separate from the one that writes the file, so frames drawn
    // here do not shift the exported ones.
    auto plan = exports::prepare_scn_export(in.devices.front().spans, in.stored.front()->export_konfiguration,
                                            in.framerate, in.plans.front().frame_count, samples);
    if (!plan) return util::Err(std::move(plan).error());
    return PreparedExport{std::move(plan).value()};
}

util::Result<exports::ExportStats> write_scn(exports::FrameSource& source, const ExportInput& in,
                                             const PreparedExport& prepared) {
    // std::get throws if the variant holds something else. It holds the ScnPlan because
    // prepare_scn sits in the same record and a failed preparation ends the export before this
    // call.
    return exports::export_scn(source, in.plans.front(), std::get<exports::ScnPlan>(prepared), in.path);
}

util::Result<exports::ExportStats> write_wled(exports::FrameSource& source, const ExportInput& in,
                                              const PreparedExport&) {
    return exports::export_wled(source, in.plans.front(), in.devices.front(), framerate_byte(in.framerate), in.path);
}

// The form is a template argument so that each variant becomes a plain function fitting the
// record's write pointer, which has no room for an extra parameter.
template <exports::Tpm2Form Form>
util::Result<exports::ExportStats> write_tpm2(exports::FrameSource& source, const ExportInput& in,
                                              const PreparedExport&) {
    return exports::export_tpm2(source, in.plans.front(), in.devices.front(), Form, in.path);
}

util::Result<exports::ExportStats> write_artnet_stream(exports::FrameSource& source, const ExportInput& in,
                                                       const PreparedExport&) {
    // Takes all plans and devices rather than the first, since this format exports every device
    // with fixtures; plans[i] belongs to devices[i].
    return exports::export_artnet_stream(source, in.plans, in.devices, framerate_byte(in.framerate), in.path);
}

// announce and prepare may be null, as export_sequence tests them first. It calls write untested,
// so every record needs one.
constexpr std::array kFormats{
    ExportFormatDescriptor{ExportFormat::Scn, ExportedDevices::Named, kScnFramerates, announce_scn, prepare_scn,
                           write_scn},
    ExportFormatDescriptor{ExportFormat::Wled, ExportedDevices::Named, kByteFramerates, nullptr, nullptr, write_wled},
    ExportFormatDescriptor{ExportFormat::Tpm2Serial, ExportedDevices::Named, kByteFramerates, nullptr, nullptr,
                           write_tpm2<exports::Tpm2Form::Serial>},
    ExportFormatDescriptor{ExportFormat::Tpm2Net, ExportedDevices::Named, kByteFramerates, nullptr, nullptr,
                           write_tpm2<exports::Tpm2Form::Net>},
    ExportFormatDescriptor{ExportFormat::ArtnetStream, ExportedDevices::EveryWithFixtures, kByteFramerates, nullptr,
                           nullptr, write_artnet_stream},
};

// With a highest rate of 256 the cast in framerate_byte would turn 256 into 0.
static_assert(kByteFramerates.highest <= std::numeric_limits<std::uint8_t>::max());
static_assert(std::all_of(kFormats.begin(), kFormats.end(),
                          [](const ExportFormatDescriptor& d) { return d.framerates.lowest >= 1; }),
              "a rate of 0 has no frame interval");

}  // namespace

const ExportFormatDescriptor* find_export_format(ExportFormat format) {
    const auto found = std::find_if(kFormats.begin(), kFormats.end(),
                                    [&](const ExportFormatDescriptor& d) { return d.format == format; });
    // The pointer leads into a constant table that lasts as long as the program, so callers may
    // keep it and must not free it. export_sequence reports null as UnknownExportFormat.
    return found == kFormats.end() ? nullptr : &*found;
}

}  // namespace glowmere::operations
