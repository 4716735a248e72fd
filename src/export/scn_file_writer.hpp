#pragma once

// `.scn` block files: a 512-byte header ("Scen", duration, record count, up
// to 32 output descriptors, the mapping rule), per frame one "Pixs" record of
// B × 512 bytes of DMX universes and optionally one "Aux1" record of one
// universe, and a 512-byte trailer. Numbers are little-endian.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/byte_sink.hpp"
#include "export/dmx_block.hpp"

namespace glowmere::exports {

inline constexpr std::size_t kScnBlockSize = kDmxBlockSize;
inline constexpr std::size_t kScnMaxDescriptors = 32;

using ScnBlock = DmxBlock;

struct ScnDescriptor {
    std::uint64_t pixel_count = 0;
    std::uint64_t start_channel = 0;    // 0-based, in the output's first universe
    std::uint64_t universe_offset = 0;  // first universe minus the anchor universe
    friend bool operator==(const ScnDescriptor&, const ScnDescriptor&) = default;
};

struct ScnLayout {
    std::vector<ScnDescriptor> descriptors;  // at most 32
    std::uint64_t output_count = 0;
    std::uint64_t pixel_universes = 0;  // P
    std::uint64_t aux_ports = 0;        // 0 or 1
    std::uint32_t framerate = 0;
    std::uint8_t white = 0;         // 1: RGBW pixels
    std::uint8_t mapping_rule = 1;  // 1: LEDs never straddle a universe; 2: channels run on
    friend bool operator==(const ScnLayout&, const ScnLayout&) = default;
};

// B: the universes every pixel record holds, at least P and at least 1.
std::uint64_t scn_pixel_block_count(const ScnLayout& layout);

// frame index × (1000 ÷ framerate), rounded half away from zero, limited to u32.
std::uint32_t scn_time_ms(std::uint64_t frame_index, std::uint32_t framerate);

ScnBlock scn_header_block(const ScnLayout& layout, std::uint64_t frame_count, std::uint64_t aux_count);
ScnBlock scn_trailer_block(const ScnBlock& header, std::uint64_t block_count);

// A 512-byte record head and `data_size` bytes of `source`, cut or zero-padded.
std::vector<std::uint8_t> scn_record(std::uint32_t time_ms, const char (&kind)[5], std::span<const std::uint8_t> source,
                                     std::uint64_t data_size);

// Streaming form: begin() writes the header, write_frame() the records of one
// frame, finish() the trailer and a flush. Errors are the sink's text.
class ScnFileWriter {
public:
    // `aux_count`: the aux records the file will hold (the header counts them).
    ScnFileWriter(ByteSink& sink, const ScnLayout& layout, std::uint64_t frame_count, std::uint64_t aux_count);

    util::Status begin();
    // `aux` is that frame's aux universe; an empty span writes no aux record.
    util::Status write_frame(std::uint64_t index, std::span<const std::uint8_t> pixels,
                             std::span<const std::uint8_t> aux);
    util::Status finish();

    std::uint64_t block_count() const { return blocks_; }

private:
    util::Status write_record(std::uint32_t time_ms, const char (&kind)[5], std::span<const std::uint8_t> source,
                              std::uint64_t data_size);

    ByteSink& sink_;
    std::uint32_t framerate_;
    std::uint64_t blocks_;
    ScnBlock header_;
};

// The whole file from frames held in memory; aux records only for the first
// min(frames, aux frames) frames.
util::Status write_scn_file(ByteSink& sink, const ScnLayout& layout,
                            const std::vector<std::vector<std::uint8_t>>& frames,
                            const std::optional<std::vector<ScnBlock>>& aux_frames);

// "Fehler beim Schreiben der .scn-Datei: <error>"
std::string format_scn_error(const std::string& error);

std::uint64_t scn_file_size(const ScnLayout& layout, std::uint64_t frame_count, bool with_aux);

}  // namespace glowmere::exports
