#pragma once

// `.wled` files: a 20-byte little-endian header ("WLED", frames per second,
// flags, LED count, frame count, CRC-32 of all frame bytes, 4 reserved bytes)
// and the frames back to back, 3 (RGB) or 4 (RGBW) bytes per LED.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "export/byte_sink.hpp"
#include "export/export_fixture.hpp"

namespace glowmere::exports {

inline constexpr std::size_t kWledHeaderSize = 20;
inline constexpr std::uint64_t kWledCrcOffset = 12;

// The 4-byte form is needed as soon as one fixture is RGBW.
bool wled_needs_white(std::span<const ExportFixture> fixtures);

// One frame of rendered channel bytes (the fixtures' LEDs one after another)
// as RGB or RGBW pixels, into `out` (cleared first; allocation-free once it
// has the room). An LED whose channels run past the frame's end ends that
// fixture; the next one reads on from the same place.
void wled_frame_to_rgb(std::span<const std::uint8_t> frame, std::span<const ExportFixture> fixtures,
                       std::vector<std::uint8_t>& out);
void wled_frame_to_rgbw(std::span<const std::uint8_t> frame, std::span<const ExportFixture> fixtures,
                        std::vector<std::uint8_t>& out);

// The length either conversion gives for a frame of `frame_size` bytes.
std::size_t wled_converted_size(std::size_t frame_size, std::span<const ExportFixture> fixtures, bool white);

std::vector<std::vector<std::uint8_t>> wled_pixels_to_rgb(const std::vector<std::vector<std::uint8_t>>& frames,
                                                          std::span<const ExportFixture> fixtures);
std::vector<std::vector<std::uint8_t>> wled_pixels_to_rgbw(const std::vector<std::vector<std::uint8_t>>& frames,
                                                           std::span<const ExportFixture> fixtures);

struct WledHeader {
    std::uint16_t led_count = 0;
    std::uint8_t fps = 0;
    std::uint8_t white = 0;  // 1: RGBW pixels
    std::uint32_t frame_count = 0;
    std::uint32_t crc = 0;
};

// Writes header and frames streaming: begin() writes the header with the CRC
// still 0, every frame is checked and added to the CRC as it is written, and
// finish() puts the CRC into the header.
class WledFileWriter {
public:
    WledFileWriter(ByteSink& sink, std::uint16_t led_count, std::uint8_t fps, std::uint8_t white,
                   std::uint64_t frame_count);

    util::Status begin();
    util::Status write_frame(std::uint64_t index, std::span<const std::uint8_t> frame);
    util::Status finish();

private:
    ByteSink& sink_;
    WledHeader header_;
    std::uint64_t expected_;
    std::uint64_t header_offset_ = 0;
    unsigned long crc_;
};

// The whole file from frames held in memory: every frame's length is checked
// before anything is written.
util::Status write_wled_file(ByteSink& sink, std::uint16_t led_count, std::uint8_t fps, std::uint8_t white,
                             const std::vector<std::vector<std::uint8_t>>& frames);

std::uint64_t wled_file_size(std::uint64_t frame_count, std::uint16_t led_count, std::uint8_t white);

}  // namespace glowmere::exports
