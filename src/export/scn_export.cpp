/*
 * Writes one device's frames to a .scn file by running the frame loop and the block writer inside
 * the callback of write_export_file. Each frame passes through the same reused buffers: it is laid
 * out as universe blocks, re-anchored unless the plan says the layout already fits, and written
 * together with its aux block if there is one. The first error ends the export.
 */
#include "export/scn_export.hpp"

#include "export/export_target.hpp"
#include "export/frame_loop.hpp"

namespace glowmere::exports {

util::Result<ExportStats> export_scn(FrameSource& source, const OfflineRenderPlan& plan, const ScnPlan& scn,
                                     const std::filesystem::path& target) {
    const bool with_aux = scn.aux_universe.has_value();
    // The header is written before the first frame, so the number of aux records must be known
    // here; with an aux universe it is one per frame.
    const std::uint64_t aux_count = with_aux ? plan.frame_count : 0;
    std::vector<std::vector<std::uint8_t>> rendered(1);
    std::vector<std::uint8_t> laid_out(static_cast<std::size_t>(scn.frames.frame_bytes()));
    // Stays empty when laid_out can be written as it is.
    std::vector<std::uint8_t> pixels(
        scn.frames_as_laid_out ? 0 : static_cast<std::size_t>(scn.layout.pixel_universes * kDmxBlockSize));
    DmxBlock aux{};

    auto size = write_export_file(
        target, scn_file_size(scn.layout, plan.frame_count, with_aux),
        [&](ByteSink& sink) -> util::Status {
            ScnFileWriter writer(sink, scn.layout, plan.frame_count, aux_count);
            if (auto s = writer.begin(); !s) return util::Err(format_scn_error(s.error()));
            auto frames = write_each_frame(source, plan.frame_count, rendered, [&](std::uint64_t i, const auto& frame) {
                lay_out_frame(scn.frames, frame[0], laid_out);
                std::span<const std::uint8_t> block_data = laid_out;
                if (!scn.frames_as_laid_out) {
                    rebase_universe_frame(laid_out, scn.frames.base_universe, scn.anchor, scn.layout.pixel_universes,
                                          pixels);
                    block_data = pixels;
                }
                std::span<const std::uint8_t> aux_data;
                if (with_aux) {
                    // Read from laid_out rather than pixels, because the pixel block leaves the
                    // aux universe out.
                    scn_aux_block(laid_out, scn.frames.base_universe, *scn.aux_universe, aux);
                    aux_data = aux;
                }
                if (auto s = writer.write_frame(i, block_data, aux_data); !s)
                    return util::Status(util::Err(format_scn_error(s.error())));
                return util::Status(util::Ok());
            });
            // A failed loop returns before finish(), so no trailer is written.
            if (!frames) return frames;
            if (auto s = writer.finish(); !s) return util::Err(format_scn_error(s.error()));
            return util::Ok();
        },
        "Fehler beim Schreiben der .scn-Datei: ");
    if (!size) return util::Err(std::move(size).error());
    return frame_stats(plan.frame_count, plan.duration_ms, *size);
}

}  // namespace glowmere::exports
