/*
 * Turns one device's rendered frames into a TPM2 file. The length after colour ordering is
 * computed once and serves for the limit check, the expected file size and the stats, while each
 * rendered frame passes through one reused buffer on its way to the stream writer.
 */
#include "export/tpm2_export.hpp"

#include "export/channel_layout.hpp"
#include "export/export_target.hpp"
#include "export/frame_loop.hpp"

namespace glowmere::exports {

util::Result<ExportStats> export_tpm2(FrameSource& source, const OfflineRenderPlan& plan, const ExportDevice& device,
                                      Tpm2Form form, const std::filesystem::path& target) {
    const std::size_t frame_bytes =
        color_ordered_size(static_cast<std::size_t>(plan.bytes_per_frame), device.fixtures, device.color_orders);
    // Index 0 only fills the error text; the one length checked here holds for the whole stream.
    if (auto fits = check_tpm2_frame_size(form, 0, frame_bytes); !fits) return util::Err(std::move(fits).error());

    std::vector<std::vector<std::uint8_t>> rendered(1);
    std::vector<std::uint8_t> ordered;
    ordered.reserve(frame_bytes);
    auto size = write_export_file(
        target, tpm2_stream_size(form, plan.frame_count, frame_bytes),
        [&](ByteSink& sink) -> util::Status {
            return write_each_frame(source, plan.frame_count, rendered, [&](std::uint64_t i, const auto& frame) {
                apply_color_order(frame[0], device.fixtures, device.color_orders, ordered);
                return write_tpm2_frame(sink, form, i, ordered);
            });
        },
        "TPM2 Flush fehlgeschlagen: ");
    if (!size) return util::Err(std::move(size).error());

    // The reported frame size is the length after colour ordering, not plan.bytes_per_frame.
    ExportStats stats = frame_stats(plan.frame_count, plan.duration_ms, *size);
    stats.bytes_per_frame = frame_bytes;
    return stats;
}

}  // namespace glowmere::exports
