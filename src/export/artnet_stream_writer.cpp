/*
 * Writes the stream format: a header, then length-prefixed ArtDmx packets. A writer is obtained
 * only through begin(), which has already put the header into the sink, so frames can follow
 * directly and must arrive in playback order. The writer keeps one sequence counter per universe
 * across frames. The in-memory variant checks its input and then feeds the same writer, so both
 * ways produce the same layout.
 */
#include "export/artnet_stream_writer.hpp"

#include <fmt/format.h>

#include "export/little_endian.hpp"
#include "export/saturating_math.hpp"
#include "protocol/artnet_packet.hpp"

namespace glowmere::exports {
namespace {

// The record length field has 16 bits; an ArtDmx packet always fits it.
static_assert(protocol::kArtDmxPacketSize <= 65535);

// The order and widths of these writes are the file format: 4 + 2 + 4 + 2 bytes must add up to
// kArtnetStreamHeaderSize. The caller has to make sure the universe count fits 16 bits.
util::Status write_header(ByteSink& sink, std::uint8_t fps, std::uint64_t frame_count, std::size_t universe_count) {
    static constexpr std::array<std::uint8_t, 4> kMagic{'G', 'S', 'A', 'N'};
    if (auto s = sink.write(kMagic); !s)
        return util::Err(fmt::format("ArtNet-Stream Magic schreiben fehlgeschlagen: {}", s.error()));
    const std::array<std::uint8_t, 2> version_and_rate{1, fps};
    if (auto s = sink.write(version_and_rate); !s)
        return util::Err(fmt::format("ArtNet-Stream Header schreiben fehlgeschlagen: {}", s.error()));
    // Four bytes hold the low 32 bits of the count, lowest byte first: 300 frames become 2C 01 00
    // 00.
    if (auto s = sink.write(little_endian<4>(frame_count & 0xFFFFFFFFu)); !s)
        return util::Err(fmt::format("ArtNet-Stream frame_count schreiben fehlgeschlagen: {}", s.error()));
    if (auto s = sink.write(little_endian<2>(universe_count)); !s)
        return util::Err(fmt::format("ArtNet-Stream universe_count schreiben fehlgeschlagen: {}", s.error()));
    return util::Ok();
}

}  // namespace

// The counters are sized from the member, not from the moved-from parameter, so `universes_` must
// stay declared before `sequences_`. Each universe starts at sequence 1.
ArtnetStreamWriter::ArtnetStreamWriter(ByteSink& sink, std::vector<std::uint16_t> universes)
    : sink_(&sink), universes_(std::move(universes)), sequences_(universes_.size(), 1) {}

util::Result<ArtnetStreamWriter> ArtnetStreamWriter::begin(ByteSink& sink, std::uint8_t fps, std::uint64_t frame_count,
                                                           std::span<const std::uint16_t> universes) {
    // Both checks come before the header, so a refused call leaves the sink untouched.
    if (fps == 0) return util::Err("Framerate muss > 0 sein");
    if (universes.size() > 65535)
        return util::Err(fmt::format("Zu viele Universen: {} (max. 65535)", universes.size()));
    if (auto s = write_header(sink, fps, frame_count, universes.size()); !s) return util::Err(std::move(s).error());
    // The universe numbers are copied, but the sink is kept by pointer and must outlive the
    // writer.
    return ArtnetStreamWriter(sink, std::vector<std::uint16_t>(universes.begin(), universes.end()));
}

// The frame number appears only in error texts; a record's place in the file follows from the
// order of the calls.
util::Status ArtnetStreamWriter::write_frame(std::uint64_t frame, std::span<const DmxBlock> blocks) {
    protocol::ArtDmxPacket packet;
    static constexpr auto kLength = little_endian<2>(protocol::kArtDmxPacketSize);
    for (std::size_t u = 0; u < universes_.size() && u < blocks.size(); ++u) {
        const std::uint16_t universe = universes_[u];
        if (auto built = protocol::write_artdmx_packet(universe, sequences_[u], blocks[u], packet); !built)
            return built;
        if (auto s = sink_->write(kLength); !s)
            return util::Err(fmt::format("ArtNet-Stream Record-Laenge schreiben fehlgeschlagen (Frame {}, Uni {}): {}",
                                         frame, universe, s.error()));
        if (auto s = sink_->write(packet); !s)
            return util::Err(fmt::format("ArtNet-Stream Record schreiben fehlgeschlagen (Frame {}, Uni {}): {}", frame,
                                         universe, s.error()));
        // The counter advances only after the length and the packet are both written. As 0 is left
        // out, a universe carries 1 in frame 0, 255 in frame 254 and 1 again in frame 255.
        sequences_[u] = protocol::next_artnet_sequence(sequences_[u]);
        ++records_;
    }
    return util::Ok();
}

util::Result<std::uint64_t> write_artnet_stream(ByteSink& sink, std::uint8_t fps,
                                                const std::vector<UniverseBlocks>& universes) {
    if (fps == 0) return util::Err("Framerate muss > 0 sein");
    const std::size_t frame_count = universes.empty() ? 0 : universes.front().frames.size();
    // The stream stores no frame number per record, so universes of unequal length could not be
    // kept in step.
    for (const auto& u : universes)
        if (u.frames.size() != frame_count)
            return util::Err(fmt::format("Universum {} hat {} Frames, erwartet {} (frame-synchron erforderlich)",
                                         u.universe, u.frames.size(), frame_count));
    std::vector<std::uint16_t> numbers;
    numbers.reserve(universes.size());
    for (const auto& u : universes) numbers.push_back(u.universe);
    auto writer = ArtnetStreamWriter::begin(sink, fps, frame_count, numbers);
    if (!writer) return util::Err(std::move(writer).error());

    std::vector<DmxBlock> blocks(universes.size());
    for (std::size_t f = 0; f < frame_count; ++f) {
        // The input is stored universe by universe but the file runs frame by frame, so block f of
        // every universe is gathered first.
        for (std::size_t u = 0; u < universes.size(); ++u) blocks[u] = universes[u].frames[f];
        if (auto s = writer->write_frame(f, blocks); !s) return util::Err(std::move(s).error());
    }
    return writer->records_written();
}

// Each record counts with its 2-byte length prefix: 10 frames of 2 universes give 12 + 20 * 532 =
// 10652 bytes.
std::uint64_t artnet_stream_size(std::uint64_t frame_count, std::uint64_t universe_count) {
    return sat_add(kArtnetStreamHeaderSize, sat_mul(sat_mul(frame_count, universe_count), kArtnetStreamRecordSize));
}

}  // namespace glowmere::exports
