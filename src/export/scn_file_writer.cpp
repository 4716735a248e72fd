/*
 * Encodes .scn headers, records and trailers and streams them into a byte sink. The writer works
 * out the block count and the header once, and both then govern the whole file: every pixel record
 * has that many blocks, and the trailer repeats most of the header. Calls must run begin(),
 * write_frame() for each frame, then finish(); the first failed sink write is returned at once.
 * The size function adds up the same pieces without writing them.
 */
#include "export/scn_file_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "export/channel_layout.hpp"
#include "export/little_endian.hpp"
#include "export/saturating_math.hpp"
#include "util/saturating_cast.hpp"

namespace glowmere::exports {
namespace {

void put_u16(std::uint8_t* at, std::uint64_t v) { std::memcpy(at, little_endian<2>(v).data(), 2); }
void put_u32(std::uint8_t* at, std::uint64_t v) { std::memcpy(at, little_endian<4>(v).data(), 4); }

std::uint32_t rounded_ms(double ms) { return util::saturating_cast<std::uint32_t>(std::round(ms)); }

// Rounds up without adding 511 first, which could wrap for a saturated end: 1024 gives 2 blocks,
// 1025 gives 3.
std::uint64_t ceil_blocks(std::uint64_t end) { return end / kScnBlockSize + (end % kScnBlockSize != 0); }

// Counts the blocks from the anchor to the descriptor's last channel. Under rule 2, 200 RGB pixels
// at universe offset 1, channel 0, end at 512 + 600 = 1112, so 3 blocks are needed.
std::uint64_t descriptor_blocks(const ScnDescriptor& d, std::uint64_t channels, std::uint8_t rule) {
    const std::uint64_t start = sat_add(sat_mul(d.universe_offset, kScnBlockSize), d.start_channel);
    if (rule != 1) return ceil_blocks(sat_add(start, sat_mul(d.pixel_count, channels)));
    return ceil_blocks(aligned_end(start, d.pixel_count, channels));
}
}  // namespace

std::uint64_t scn_pixel_block_count(const ScnLayout& layout) {
    const std::uint64_t channels = 3u + layout.white;
    std::uint64_t blocks = std::max<std::uint64_t>(layout.pixel_universes, 1);
    // An output without pixels reads nothing, so its offset must not enlarge every record.
    for (const auto& d : layout.descriptors)
        if (d.pixel_count > 0) blocks = std::max(blocks, descriptor_blocks(d, channels, layout.mapping_rule));
    return blocks;
}

std::uint32_t scn_time_ms(std::uint64_t frame_index, std::uint32_t framerate) {
    // Each time is computed from the index, so rounding errors do not add up: at 30 frames per
    // second, frames 1, 2 and 3 fall on 33, 67 and 100 ms. The framerate is a divisor and must not
    // be 0.
    const double interval = 1000.0 / static_cast<double>(framerate);
    return rounded_ms(static_cast<double>(frame_index) * interval);
}

ScnBlock scn_header_block(const ScnLayout& layout, std::uint64_t frame_count, std::uint64_t aux_count) {
    // Zeroed first, so unused descriptor slots and the bytes not set below are 0.
    ScnBlock h{};
    const std::uint64_t blocks = scn_pixel_block_count(layout);
    h[1] = static_cast<std::uint8_t>(std::min<std::uint64_t>(blocks, 255));
    h[2] = layout.white;
    std::memcpy(h.data() + 4, "Scen", 4);
    // The time of the frame after the last one is the duration: 300 frames at 30 per second give
    // 10000 ms.
    put_u32(h.data() + 8, scn_time_ms(frame_count, layout.framerate));
    put_u32(h.data() + 12, frame_count + aux_count);  // wraps at 32 bits
    h[16] = static_cast<std::uint8_t>(
        std::min<std::uint64_t>(255, std::max<std::uint64_t>(layout.descriptors.size(), layout.output_count)));
    h[17] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, layout.aux_ports));
    // Slots are 6 bytes from byte 18 on; the 32nd covers bytes 204 to 209, so the limit keeps the
    // table clear of the mapping rule at byte 210.
    for (std::size_t i = 0; i < layout.descriptors.size() && i < kScnMaxDescriptors; ++i) {
        std::uint8_t* slot = h.data() + 18 + 6 * i;
        put_u16(slot, layout.descriptors[i].universe_offset);
        put_u16(slot + 2, layout.descriptors[i].start_channel);
        put_u16(slot + 4, layout.descriptors[i].pixel_count);
    }
    h[210] = layout.mapping_rule;
    return h;
}

ScnBlock scn_trailer_block(const ScnBlock& header, std::uint64_t block_count) {
    ScnBlock t{};
    // Header bytes 4 to 15 move to the front, the size of one frame's pixel data follows at byte
    // 12, and everything from byte 16 on keeps its header offset.
    std::memcpy(t.data(), header.data() + 4, 12);
    put_u32(t.data() + 12, block_count * kScnBlockSize);
    std::memcpy(t.data() + 16, header.data() + 16, kScnBlockSize - 16);
    return t;
}

namespace {

// The head must have room for 512 bytes. Only the four letters of the kind are copied, not its
// terminating zero.
void fill_record_head(std::uint8_t* head, std::uint32_t time_ms, const char (&kind)[5], std::uint64_t data_size) {
    std::memset(head, 0, kScnBlockSize);
    std::memcpy(head, "Fram", 4);
    put_u32(head + 4, time_ms);
    put_u32(head + 12, data_size);
    std::memcpy(head + 16, kind, 4);
}

}  // namespace

std::vector<std::uint8_t> scn_record(std::uint32_t time_ms, const char (&kind)[5], std::span<const std::uint8_t> source,
                                     std::uint64_t data_size) {
    // The zero fill already provides the padding when the source is shorter than data_size.
    std::vector<std::uint8_t> record(kScnBlockSize + data_size, 0);
    fill_record_head(record.data(), time_ms, kind, data_size);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), data_size));
    std::memcpy(record.data() + kScnBlockSize, source.data(), n);
    return record;
}

// The layout is needed only during construction, but the sink is held by reference and must
// outlive the writer.
ScnFileWriter::ScnFileWriter(ByteSink& sink, const ScnLayout& layout, std::uint64_t frame_count,
                             std::uint64_t aux_count)
    : sink_(sink),
      framerate_(layout.framerate),
      blocks_(scn_pixel_block_count(layout)),
      header_(scn_header_block(layout, frame_count, aux_count)) {}

util::Status ScnFileWriter::begin() { return sink_.write(header_); }

util::Status ScnFileWriter::write_record(std::uint32_t time_ms, const char (&kind)[5],
                                         std::span<const std::uint8_t> source, std::uint64_t data_size) {
    // Written in pieces rather than assembled: a record can be megabytes.
    std::array<std::uint8_t, kScnBlockSize> head;
    fill_record_head(head.data(), time_ms, kind, data_size);
    if (auto s = sink_.write(head); !s) return s;
    const std::uint64_t n = std::min<std::uint64_t>(source.size(), data_size);
    if (auto s = sink_.write(source.first(static_cast<std::size_t>(n))); !s) return s;
    static constexpr std::array<std::uint8_t, kScnBlockSize> kZeros{};
    // Pads in pieces of at most one block: 1200 missing bytes go out as 512, 512 and 176.
    for (std::uint64_t left = data_size - n; left > 0;) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kZeros.size()));
        if (auto s = sink_.write(std::span<const std::uint8_t>(kZeros.data(), piece)); !s) return s;
        left -= piece;
    }
    return util::Ok();
}

util::Status ScnFileWriter::write_frame(std::uint64_t index, std::span<const std::uint8_t> pixels,
                                        std::span<const std::uint8_t> aux) {
    // The pixel and aux records of a frame carry the same time.
    const std::uint32_t time_ms = scn_time_ms(index, framerate_);
    if (auto s = write_record(time_ms, "Pixs", pixels, sat_mul(blocks_, kScnBlockSize)); !s) return s;
    if (!aux.empty()) return write_record(time_ms, "Aux1", aux, kScnBlockSize);
    return util::Ok();
}

util::Status ScnFileWriter::finish() {
    // Uses the same block count as the pixel records, so the size in the trailer matches them.
    if (auto s = sink_.write(scn_trailer_block(header_, blocks_)); !s) return s;
    return sink_.flush();
}

util::Status write_scn_file(ByteSink& sink, const ScnLayout& layout,
                            const std::vector<std::vector<std::uint8_t>>& frames,
                            const std::optional<std::vector<ScnBlock>>& aux_frames) {
    ScnFileWriter writer(sink, layout, frames.size(), aux_frames ? aux_frames->size() : 0);
    if (auto s = writer.begin(); !s) return s;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::span<const std::uint8_t> aux;
        // Past the last aux frame the span stays empty, and write_frame() then writes the pixel
        // record alone.
        if (aux_frames && i < aux_frames->size()) aux = (*aux_frames)[i];
        if (auto s = writer.write_frame(i, frames[i], aux); !s) return s;
    }
    return writer.finish();
}

std::string format_scn_error(const std::string& error) { return "Fehler beim Schreiben der .scn-Datei: " + error; }

std::uint64_t scn_file_size(const ScnLayout& layout, std::uint64_t frame_count, bool with_aux) {
    // With 2 blocks a pixel record takes 512 + 1024 = 1536 bytes, and an aux record adds 1024. Ten
    // such frames plus header and trailer make 26624 bytes.
    const std::uint64_t pixel_record = sat_add(kScnBlockSize, sat_mul(scn_pixel_block_count(layout), kScnBlockSize));
    std::uint64_t per_frame = pixel_record;
    if (with_aux) per_frame = sat_add(per_frame, 2 * kScnBlockSize);
    return sat_add(2 * kScnBlockSize, sat_mul(frame_count, per_frame));
}

}  // namespace glowmere::exports
