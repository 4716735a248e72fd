/*
 * Records all devices into one Art-Net stream file. The frame layouts and the shared universe plan
 * are fixed first, and plans the format cannot carry are refused before any output starts. Inside
 * the write callback each frame then takes the same path: colour order, device layout, merge into
 * universe blocks, one record per universe. The buffers declared here are reused from frame to
 * frame.
 */
#include "export/artnet_stream_export.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "export/artnet_stream_universes.hpp"
#include "export/artnet_stream_writer.hpp"
#include "export/export_target.hpp"
#include "export/frame_loop.hpp"
#include "protocol/artnet_packet.hpp"
#include "util/log.hpp"
#include "util/log_targets.hpp"

namespace glowmere::exports {

util::Result<ExportStats> export_artnet_stream(FrameSource& source, std::span<const OfflineRenderPlan> plans,
                                               std::span<const ExportDevice> devices, std::uint8_t fps,
                                               const std::filesystem::path& target) {
    std::vector<FrameLayout> layouts;
    std::vector<std::vector<ExportChannelSpan>> spans;
    for (const auto& device : devices) {
        layouts.push_back(plan_frame_layout(device.spans));
        spans.push_back(device.spans);
    }
    const ArtnetStreamPlan plan = plan_artnet_stream(layouts, spans);
    // The stream header stores the universe count in 16 bits. The writer checks this too, but only
    // once the file has been started.
    if (plan.universes.size() > 65535)
        return util::Err(fmt::format("Zu viele Universen: {} (max. 65535)", plan.universes.size()));
    // The universes are ascending, so testing the last one covers the whole list, while the search
    // names the lowest one out of range: with 5, 32768 and 40000 the error is about 32768.
    if (!plan.universes.empty() && plan.universes.back() > protocol::kArtNetMaxPortAddress)
        return util::Err(protocol::invalid_universe_error(
            *std::find_if(plan.universes.begin(), plan.universes.end(),
                          [](std::uint16_t u) { return u > protocol::kArtNetMaxPortAddress; })));

    std::uint64_t frame_count = 0, duration = 0;
    for (const auto& p : plans) {
        frame_count = std::max(frame_count, p.frame_count);
        duration = std::max(duration, p.duration_ms);
    }

    std::vector<std::vector<std::uint8_t>> rendered(devices.size());
    std::vector<std::uint8_t> ordered;
    std::vector<std::vector<std::uint8_t>> laid_out;
    for (const auto& layout : layouts) laid_out.emplace_back(static_cast<std::size_t>(layout.frame_bytes()));
    std::vector<DmxBlock> blocks(plan.universes.size());
    std::uint64_t records = 0;

    auto size = write_export_file(
        target, artnet_stream_size(frame_count, plan.universes.size()),
        [&](ByteSink& sink) -> util::Status {
            auto writer = ArtnetStreamWriter::begin(sink, fps, frame_count, plan.universes);
            if (!writer) return util::Err(std::move(writer).error());
            auto frames = write_each_frame(source, frame_count, rendered, [&](std::uint64_t i, const auto& frame) {
                // `ordered` is one scratch buffer for all devices, so each result must be laid out
                // before the next device overwrites it. The merge waits for the whole loop because
                // it reads every device's laid-out frame.
                for (std::size_t d = 0; d < devices.size(); ++d) {
                    apply_color_order(frame[d], devices[d].fixtures, devices[d].color_orders, ordered);
                    lay_out_frame(layouts[d], ordered, laid_out[d]);
                }
                merge_artnet_frame(plan, laid_out, blocks);
                return writer->write_frame(i, blocks);
            });
            if (!frames) return frames;
            // The writer ends with this callback, so its count is copied out for the log line and
            // the statistics.
            records = writer->records_written();
            return util::Ok();
        },
        "ArtNet-Stream Flush fehlgeschlagen: ");
    if (!size) return util::Err(std::move(size).error());

    log::info(util::kExportCommandsLogTarget,
              "ArtNet stream export: {} devices, {} universes, {} frames, {} packets, {} bytes", devices.size(),
              plan.universes.size(), frame_count, records, *size);
    ExportStats stats = frame_stats(frame_count, duration, *size);
    stats.packet_count = records;
    stats.universe_count = plan.universes.size();
    return stats;
}

}  // namespace glowmere::exports
