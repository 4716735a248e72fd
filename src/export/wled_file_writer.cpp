/*
 * Converts channel data of mixed LED types into uniform pixels of 3 or 4 bytes and writes them
 * behind a WLED header holding a CRC over all pixel data. write_wled_file has the frames in memory
 * and computes the CRC before writing anything. WledFileWriter sees one frame at a time, so it
 * writes the header with a zero CRC and fills it in at the end; its calls must run begin,
 * write_frame for each frame in order, finish.
 */
#include "export/wled_file_writer.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "export/little_endian.hpp"
#include "export/saturating_math.hpp"

namespace glowmere::exports {
namespace {

// Clamps instead of wrapping: 200 + 100 gives 255, not 44.
std::uint8_t sat(unsigned v) { return static_cast<std::uint8_t>(std::min(v, 255u)); }

// Calls emit(type, led bytes, output pixel) for every LED that fits the
// frame, after sizing `out` to `width` bytes per converted LED.
std::size_t converted_leds(std::size_t frame_size, std::span<const ExportFixture> fixtures) {
    std::size_t pos = 0, leds = 0;
    for (const auto& fixture : fixtures) {
        const std::size_t c = static_cast<std::size_t>(channels_of(fixture.led_type));
        // Only whole LEDs count. With 10 bytes left and 3 channels per LED, 3 LEDs fit and the
        // last byte is ignored.
        const std::size_t fit = pos <= frame_size ? (frame_size - pos) / c : 0;
        // Compared in 64 bits so neither side is cut beforehand; the result is at most `fit`, so
        // the cast back loses nothing.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(fixture.led_count, fit));
        leds += n;
        pos += n * c;
    }
    return leds;
}

template <class Emit>
void convert_leds(std::span<const std::uint8_t> frame, std::span<const ExportFixture> fixtures, std::size_t width,
                  std::vector<std::uint8_t>& out, Emit&& emit) {
    // Sized by the same walk over the fixtures as the loop below, which keeps `to` inside the
    // buffer; the limits in both places must stay identical. A reused buffer keeps its old bytes,
    // so emit has to set all `width` bytes of a pixel.
    out.resize(converted_leds(frame.size(), fixtures) * width);
    std::size_t pos = 0;
    std::uint8_t* to = out.data();
    for (const auto& fixture : fixtures) {
        const std::size_t c = static_cast<std::size_t>(channels_of(fixture.led_type));
        const std::size_t fit = pos <= frame.size() ? (frame.size() - pos) / c : 0;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(fixture.led_count, fit));
        const std::uint8_t* led = frame.data() + pos;
        // The source advances by the fixture's own channel count and the output by the fixed
        // width, so fixtures of different types end up in one evenly spaced pixel row.
        for (std::size_t j = 0; j < n; ++j, led += c, to += width) emit(fixture.led_type, led, to);
        pos += n * c;
    }
}

// Whole runs of bytes fed to zlib's crc32, whose length argument is 32-bit.
unsigned long crc_update(unsigned long crc, std::span<const std::uint8_t> bytes) {
    // Chaining the pieces gives the same CRC as one call over everything. Empty input must skip
    // the call: its pointer may be null, and zlib answers a null buffer with the initial CRC,
    // losing the running value.
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), UINT_MAX);
        crc = ::crc32(crc, bytes.data(), static_cast<uInt>(n));
        bytes = bytes.subspan(n);
    }
    return crc;
}

util::Status write_field(ByteSink& sink, std::span<const std::uint8_t> bytes, const char* what) {
    if (auto s = sink.write(bytes); !s)
        return util::Err(fmt::format("{} schreiben fehlgeschlagen: {}", what, s.error()));
    return util::Ok();
}

// Order and widths form the file layout: 4 + 1 + 1 + 2 + 4 bytes put the CRC at offset 12, and the
// CRC and reserved fields bring the header to 20 bytes. kWledCrcOffset and kWledHeaderSize have to
// agree with this.
util::Status write_header(ByteSink& sink, const WledHeader& h) {
    static constexpr std::array<std::uint8_t, 4> kMagic{'W', 'L', 'E', 'D'};
    const std::array<std::uint8_t, 1> fps{h.fps};
    const std::array<std::uint8_t, 1> flags{h.white};
    if (auto s = write_field(sink, kMagic, "Magic-Bytes"); !s) return s;
    if (auto s = write_field(sink, fps, "FPS"); !s) return s;
    if (auto s = write_field(sink, flags, "Flags"); !s) return s;
    if (auto s = write_field(sink, little_endian<2>(h.led_count), "LED-Count"); !s) return s;
    if (auto s = write_field(sink, little_endian<4>(h.frame_count), "Frame-Count"); !s) return s;
    if (auto s = write_field(sink, little_endian<4>(h.crc), "CRC32"); !s) return s;
    return write_field(sink, little_endian<4>(0), "Reserved-Bytes");
}

util::Status size_error(std::uint64_t index, std::size_t length, std::uint64_t expected) {
    return util::Err(fmt::format("Frame {} hat ungueltige Groesse: {} (erwartet {})", index, length, expected));
}

}  // namespace

std::size_t wled_converted_size(std::size_t frame_size, std::span<const ExportFixture> fixtures, bool white) {
    return converted_leds(frame_size, fixtures) * (white ? 4 : 3);
}

// RGBCCT and CCT fixtures alone do not ask for the white form; their white is then mixed into RGB.
bool wled_needs_white(std::span<const ExportFixture> fixtures) {
    return std::any_of(fixtures.begin(), fixtures.end(),
                       [](const ExportFixture& f) { return f.led_type == LedType::RGBW; });
}

void wled_frame_to_rgb(std::span<const std::uint8_t> frame, std::span<const ExportFixture> fixtures,
                       std::vector<std::uint8_t>& out) {
    convert_leds(frame, fixtures, 3, out, [](LedType type, const std::uint8_t* led, std::uint8_t* px) {
        switch (type) {
            case LedType::RGB:
            case LedType::RGBW:  // not reached: the RGBW form is chosen then
                px[0] = led[0], px[1] = led[1], px[2] = led[2];
                break;
            case LedType::RGBCCT: {
                // The mean of both white channels is added to each colour: 200, 10, 0 with whites
                // 100 and 50 gives m = 75 and the pixel 255, 85, 75.
                const unsigned m = (unsigned{led[3]} + led[4]) / 2;
                px[0] = sat(led[0] + m), px[1] = sat(led[1] + m), px[2] = sat(led[2] + m);
                break;
            }
            case LedType::CCT: {
                // The first channel sets the level of all three colours, the second tints it. With
                // i = 100, t = 0 gives 163, 100, 100 and t = 255 gives 100, 100, 163.
                const unsigned i = led[0], t = led[1];
                px[0] = sat(i + (255 - t) / 4), px[1] = static_cast<std::uint8_t>(i), px[2] = sat(i + t / 4);
                break;
            }
        }
    });
}

void wled_frame_to_rgbw(std::span<const std::uint8_t> frame, std::span<const ExportFixture> fixtures,
                        std::vector<std::uint8_t>& out) {
    convert_leds(frame, fixtures, 4, out, [](LedType type, const std::uint8_t* led, std::uint8_t* px) {
        switch (type) {
            case LedType::RGB: px[0] = led[0], px[1] = led[1], px[2] = led[2], px[3] = 0; break;
            case LedType::RGBW: px[0] = led[0], px[1] = led[1], px[2] = led[2], px[3] = led[3]; break;
            case LedType::RGBCCT:
                px[0] = led[0], px[1] = led[1], px[2] = led[2];
                // A mean of two bytes never exceeds 255, so no clamping is needed.
                px[3] = static_cast<std::uint8_t>((unsigned{led[3]} + led[4]) / 2);
                break;
            case LedType::CCT: {
                // The level goes to the white byte alone, and red and blue carry just the tint: t
                // = 0 gives red 63, t = 255 gives blue 63.
                const unsigned i = led[0], t = led[1];
                px[0] = static_cast<std::uint8_t>((255 - t) / 4), px[1] = 0;
                px[2] = static_cast<std::uint8_t>(t / 4), px[3] = static_cast<std::uint8_t>(i);
                break;
            }
        }
    });
}

namespace {

template <class Convert>
std::vector<std::vector<std::uint8_t>> convert_all(const std::vector<std::vector<std::uint8_t>>& frames,
                                                   std::span<const ExportFixture> fixtures, Convert convert) {
    std::vector<std::vector<std::uint8_t>> out(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) convert(frames[i], fixtures, out[i]);
    return out;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> wled_pixels_to_rgb(const std::vector<std::vector<std::uint8_t>>& frames,
                                                          std::span<const ExportFixture> fixtures) {
    return convert_all(frames, fixtures, wled_frame_to_rgb);
}

std::vector<std::vector<std::uint8_t>> wled_pixels_to_rgbw(const std::vector<std::vector<std::uint8_t>>& frames,
                                                           std::span<const ExportFixture> fixtures) {
    return convert_all(frames, fixtures, wled_frame_to_rgbw);
}

// `white` is both the header's flag byte and the number of extra bytes per LED, so 100 LEDs expect
// 300 bytes with 0 and 400 with 1. The header keeps only the low 32 bits of the frame count.
WledFileWriter::WledFileWriter(ByteSink& sink, std::uint16_t led_count, std::uint8_t fps, std::uint8_t white,
                               std::uint64_t frame_count)
    : sink_(sink),
      header_{led_count, fps, white, static_cast<std::uint32_t>(frame_count & 0xFFFFFFFFu), 0},
      expected_((3u + white) * std::uint64_t{led_count}),
      crc_(::crc32(0L, Z_NULL, 0)) {}

util::Status WledFileWriter::begin() {
    // Taken before the header is written, so finish finds the CRC field even if the sink already
    // held data.
    header_offset_ = sink_.size();
    return write_header(sink_, header_);
}

util::Status WledFileWriter::write_frame(std::uint64_t index, std::span<const std::uint8_t> frame) {
    // Checked first, so a frame of the wrong length reaches neither the CRC nor the sink.
    if (frame.size() != expected_) return size_error(index, frame.size(), expected_);
    crc_ = crc_update(crc_, frame);
    if (auto s = sink_.write(frame); !s)
        return util::Err(fmt::format("Frame-Daten schreiben fehlgeschlagen: {}", s.error()));
    return util::Ok();
}

util::Status WledFileWriter::finish() {
    header_.crc = static_cast<std::uint32_t>(crc_);
    // Overwrites the four placeholder bytes in place; without this call the header keeps a CRC of
    // zero.
    if (auto s = sink_.overwrite(header_offset_ + kWledCrcOffset, little_endian<4>(header_.crc)); !s)
        return util::Err(fmt::format("CRC32 schreiben fehlgeschlagen: {}", s.error()));
    return util::Ok();
}

util::Status write_wled_file(ByteSink& sink, std::uint16_t led_count, std::uint8_t fps, std::uint8_t white,
                             const std::vector<std::vector<std::uint8_t>>& frames) {
    const std::uint64_t expected = (3u + white) * std::uint64_t{led_count};
    // All lengths are checked up front, so one bad frame leaves the sink untouched.
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].size() != expected) return size_error(i, frames[i].size(), expected);
    // A separate pass over the frames, because the header that carries the CRC comes before them.
    // The header's own bytes are not part of it.
    unsigned long crc = ::crc32(0L, Z_NULL, 0);
    for (const auto& frame : frames) crc = crc_update(crc, frame);
    const WledHeader header{led_count, fps, white, static_cast<std::uint32_t>(frames.size() & 0xFFFFFFFFu),
                            static_cast<std::uint32_t>(crc)};
    if (auto s = write_header(sink, header); !s) return s;
    for (const auto& frame : frames)
        if (auto s = sink.write(frame); !s)
            return util::Err(fmt::format("Frame-Daten schreiben fehlgeschlagen: {}", s.error()));
    return util::Ok();
}

std::uint64_t wled_file_size(std::uint64_t frame_count, std::uint16_t led_count, std::uint8_t white) {
    // Saturates rather than wraps for huge frame counts; 10 frames of 100 RGB LEDs take 3000 bytes
    // plus the header.
    return sat_add(kWledHeaderSize, sat_mul(frame_count, (3u + white) * std::uint64_t{led_count}));
}

}  // namespace glowmere::exports
