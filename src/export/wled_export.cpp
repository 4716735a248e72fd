/*
 * Streams one device's frames into a WLED file. RGB or RGBW is chosen once for the whole device,
 * and the converted frame length must match the LED count before any output starts. Inside the
 * sink callback the order is fixed: begin, the frames, then finish, because finish puts the CRC
 * gathered from the frames into the header.
 */
#include "export/wled_export.hpp"

#include "export/export_target.hpp"
#include "export/frame_loop.hpp"
#include "export/wled_file_writer.hpp"

namespace glowmere::exports {
namespace {

constexpr const char* kPrefix = "Fehler beim Schreiben der .wled-Datei: ";

}  // namespace

util::Result<ExportStats> export_wled(FrameSource& source, const OfflineRenderPlan& plan, const ExportDevice& device,
                                      std::uint8_t fps, const std::filesystem::path& target) {
    std::uint16_t led_count = 0;
    // The sum wraps at 16 bits: 70000 LEDs become 4464, and the length comparison below then no
    // longer matches.
    for (const auto& f : device.fixtures) led_count = static_cast<std::uint16_t>(led_count + f.led_count);
    const bool white = wled_needs_white(device.fixtures);
    const std::uint8_t flag = white ? 1 : 0;
    const std::size_t frame_bytes =
        wled_converted_size(static_cast<std::size_t>(plan.bytes_per_frame), device.fixtures, white);
    // Also catches a rendered frame too short for its fixtures, since only LEDs that fit the frame
    // count towards the converted size.
    if (frame_bytes != (3u + flag) * std::size_t{led_count})
        return util::Err(kPrefix + std::string("Frame 0 hat ungueltige Groesse: ") + std::to_string(frame_bytes) +
                         " (erwartet " + std::to_string((3u + flag) * std::size_t{led_count}) + ")");

    std::vector<std::vector<std::uint8_t>> rendered(1);
    std::vector<std::uint8_t> pixels;
    pixels.reserve(frame_bytes);
    auto size = write_export_file(
        target, wled_file_size(plan.frame_count, led_count, flag),
        [&](ByteSink& sink) -> util::Status {
            WledFileWriter writer(sink, led_count, fps, flag, plan.frame_count);
            auto prefixed = [](util::Status s) { return s ? s : util::Status(util::Err(kPrefix + s.error())); };
            if (auto s = writer.begin(); !s) return prefixed(std::move(s));
            auto frames = write_each_frame(source, plan.frame_count, rendered, [&](std::uint64_t i, const auto& frame) {
                if (white) wled_frame_to_rgbw(frame[0], device.fixtures, pixels);
                else wled_frame_to_rgb(frame[0], device.fixtures, pixels);
                return prefixed(writer.write_frame(i, pixels));
            });
            // Passed on as it is: writer errors already got the prefix inside the lambda.
            if (!frames) return frames;
            return prefixed(writer.finish());
        },
        kPrefix);
    if (!size) return util::Err(std::move(size).error());
    return frame_stats(plan.frame_count, plan.duration_ms, *size);
}

}  // namespace glowmere::exports
