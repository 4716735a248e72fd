#pragma once

// Art-Net stream recordings: a 12-byte little-endian header ("GSAN", version
// 1, frame rate, frame count, universe count), then frame by frame one record
// per universe: a 16-bit little-endian length and the complete ArtDmx packet
// the live output would send, each universe with its own sequence counter
// (1..255, never 0).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "export/byte_sink.hpp"
#include "export/dmx_block.hpp"

namespace glowmere::exports {

inline constexpr std::size_t kArtnetStreamHeaderSize = 12;
inline constexpr std::size_t kArtnetStreamRecordSize = 2 + 530;

struct UniverseBlocks {
    std::uint16_t universe = 0;
    std::vector<DmxBlock> frames;
};

class ArtnetStreamWriter {
public:
    // Refuses a frame rate of 0 and more than 65535 universes, then writes
    // the header. `universes` are the universe numbers in record order.
    static util::Result<ArtnetStreamWriter> begin(ByteSink& sink, std::uint8_t fps, std::uint64_t frame_count,
                                                  std::span<const std::uint16_t> universes);

    // One block per universe, in the order given to begin().
    util::Status write_frame(std::uint64_t frame, std::span<const DmxBlock> blocks);

    std::uint64_t records_written() const { return records_; }

private:
    ArtnetStreamWriter(ByteSink& sink, std::vector<std::uint16_t> universes);

    ByteSink* sink_;
    std::vector<std::uint16_t> universes_;
    std::vector<std::uint8_t> sequences_;
    std::uint64_t records_ = 0;
};

// The whole file from blocks held in memory. Every universe must have as many
// frames as the first; all checks run before anything is written. Returns
// the number of records written.
util::Result<std::uint64_t> write_artnet_stream(ByteSink& sink, std::uint8_t fps,
                                                const std::vector<UniverseBlocks>& universes);

std::uint64_t artnet_stream_size(std::uint64_t frame_count, std::uint64_t universe_count);

}  // namespace glowmere::exports
