/*
 * Checks the .scn writer byte by byte against an in-memory sink. A file is a 512-byte header, then
 * for each frame a pixel record and, if given, an aux record, then a 512-byte trailer. Each record
 * has its own 512-byte head followed by data in whole 512-byte blocks. The number of pixel blocks,
 * B in the comments here, comes from the layout and sets the record size, the header field and the
 * trailer field, so these must agree.
 */
#include "export/scn_file_writer.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "export/sinks.hpp"

namespace glowmere::exports {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::FailingSink;
using testing::MemorySink;
using testing::slice;

// One RGB strip of 170 LEDs on universe 1 from address 1, no port settings.
ScnLayout strip170() {
    ScnLayout layout;
    // 170 pixels × 3 channels fill 510 of the 512 bytes in a block, which leaves two padding bytes
    // for the tests to look at.
    layout.descriptors = {{170, 0, 0}};
    layout.output_count = 1;
    layout.pixel_universes = 1;
    layout.aux_ports = 0;
    layout.framerate = 30;
    layout.white = 0;
    layout.mapping_rule = 1;
    return layout;
}

std::uint32_t u32_at(const Bytes& b, std::size_t at) {
    // Reads four bytes, lowest first. The top byte is widened before the shift because a value of
    // 128 or more moved up 24 bits would not fit a signed int. The caller must make sure that at +
    // 3 lies inside b.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

std::string text_at(const Bytes& b, std::size_t at, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

TEST(ScnFile, StripOf170LedsHeaderRecordsAndTrailer) {
    std::vector<Bytes> frames;
    // Frame f is filled with f + 1, so its data differs from the other frames and from zero
    // padding.
    for (int f = 0; f < 3; ++f) frames.push_back(Bytes(510, static_cast<std::uint8_t>(f + 1)));
    MemorySink sink;
    ASSERT_TRUE(write_scn_file(sink, strip170(), frames, std::nullopt).ok());
    EXPECT_EQ(sink.flushes, 1);
    const Bytes& file = sink.data;
    ASSERT_EQ(file.size(), 512u + 3 * (512 + 512) + 512);

    Bytes header(512, 0);
    header[1] = 1;  // B
    std::memcpy(header.data() + 4, "Scen", 4);
    header[8] = 100;  // 3 frames at 30 fps: 100 ms
    header[12] = 3;   // records
    header[16] = 1;   // outputs
    // The pixel count sits in the last two bytes, low byte first: 0xAA is 170.
    const Bytes descriptor = bytes_of({0x00, 0x00, 0x00, 0x00, 0xAA, 0x00});
    std::copy(descriptor.begin(), descriptor.end(), header.begin() + 18);
    header[210] = 1;  // mapping rule
    EXPECT_EQ(slice(file, 0, 512), header);

    // Stamps are rounded, unlike the cut times of the offline render plan: frame 2 at 66.67 ms
    // gives 67 here and 66 there.
    const std::uint32_t stamps[] = {0, 33, 67};
    for (std::size_t f = 0; f < 3; ++f) {
        const std::size_t at = 512 + f * 1024;
        EXPECT_EQ(text_at(file, at, 4), "Fram");
        EXPECT_EQ(u32_at(file, at + 4), stamps[f]);
        EXPECT_EQ(u32_at(file, at + 8), 0u);
        EXPECT_EQ(u32_at(file, at + 12), 512u);
        EXPECT_EQ(text_at(file, at + 16, 4), "Pixs");
        EXPECT_EQ(slice(file, at + 20, 492), Bytes(492, 0));
        EXPECT_EQ(slice(file, at + 512, 510), Bytes(510, static_cast<std::uint8_t>(f + 1)));
        EXPECT_EQ(slice(file, at + 1022, 2), Bytes(2, 0));  // padded to 512
    }

    Bytes trailer(512, 0);
    // The trailer starts with header bytes 4 to 15 (tag, duration, record count) moved to the
    // front. The pixel data size follows at byte 12, and from byte 16 on it repeats the header at
    // the same offsets.
    std::copy(header.begin() + 4, header.begin() + 16, trailer.begin());
    trailer[13] = 0x02;  // B × 512 = 512
    std::copy(header.begin() + 16, header.end(), trailer.begin() + 16);
    EXPECT_EQ(slice(file, file.size() - 512, 512), trailer);
}

TEST(ScnFile, ThirtyFramesWithAuxRecords) {
    ScnLayout layout = strip170();
    layout.aux_ports = 1;
    std::vector<Bytes> frames(30, Bytes(512, 1));
    std::vector<ScnBlock> aux(30);
    for (auto& a : aux) a.fill(9);
    MemorySink sink;
    ASSERT_TRUE(write_scn_file(sink, layout, frames, aux).ok());
    const Bytes& file = sink.data;
    EXPECT_EQ(u32_at(file, 8), 1000u);
    // Pixel and aux records both count, so 30 frames give 60.
    EXPECT_EQ(u32_at(file, 12), 60u);
    EXPECT_EQ(file[17], 1);
    ASSERT_EQ(file.size(), 512u + 30 * 2048 + 512);
    for (std::size_t f = 0; f < 30; ++f) {
        // One frame takes 2048 bytes: 512 head + 512 pixels, then 512 head + 512 aux. The aux
        // record therefore starts at + 1024 and its data at + 1536, and both records carry the
        // same time stamp.
        const std::size_t at = 512 + f * 2048;
        const std::uint32_t expected = static_cast<std::uint32_t>(f * 1000.0 / 30.0 + 0.5);
        EXPECT_EQ(u32_at(file, at + 4), expected);
        EXPECT_EQ(text_at(file, at + 16, 4), "Pixs");
        EXPECT_EQ(text_at(file, at + 1024 + 16, 4), "Aux1");
        EXPECT_EQ(u32_at(file, at + 1024 + 4), expected);
        EXPECT_EQ(u32_at(file, at + 1024 + 12), 512u);
        EXPECT_EQ(file[at + 1536], 9);
    }
    EXPECT_EQ(u32_at(file, 512 + 29 * 2048 + 4), 967u);

    MemorySink without;
    ASSERT_TRUE(write_scn_file(without, strip170(), frames, std::nullopt).ok());
    EXPECT_EQ(u32_at(without.data, 12), 30u);
}

TEST(ScnFile, PixelBlockCount) {
    struct Case {
        ScnDescriptor descriptor;
        std::uint8_t white;
        std::uint8_t rule;
        std::uint64_t pixel_universes;
        std::uint64_t blocks;
    };
    // The columns are descriptor, white, rule, P and expected blocks. With white set a pixel takes
    // 4 channels instead of 3. Under rule 1 a pixel is not split between universes: 170 pixels use
    // 510 channels, and the next would need 511 to 513, so it moves on whole.
    const Case cases[] = {
        {{170, 0, 0}, 0, 1, 1, 1}, {{171, 0, 0}, 0, 1, 1, 2},  // the 171st pixel moves to the next universe
        {{171, 0, 0}, 0, 2, 1, 2},                             // ends at channel 513
        {{171, 0, 0}, 0, 1, 5, 5},                             // never below P
        {{128, 0, 0}, 1, 1, 1, 1},                             // RGBW: 128 pixels fill a universe exactly
        {{129, 0, 0}, 1, 1, 1, 2}, {{341, 0, 1}, 0, 1, 1, 4},  // 170 + 170 + 1 from universe +1: blocks 1 to 3
        {{170, 3, 0}, 0, 1, 1, 2},                             // 170 from channel 3: the last one moves
        {{0, 0, 9}, 0, 1, 1, 1},                               // ports without pixels do not count
        {{1, 0, 0}, 0, 1, 0, 1},                               // at least 1
    };
    for (const auto& c : cases) {
        ScnLayout layout;
        layout.descriptors = {c.descriptor};
        layout.white = c.white;
        layout.mapping_rule = c.rule;
        layout.pixel_universes = c.pixel_universes;
        EXPECT_EQ(scn_pixel_block_count(layout), c.blocks)
            << c.descriptor.pixel_count << " rule " << int(c.rule) << " P " << c.pixel_universes;
    }
}

TEST(ScnFile, OutputCountAndBlockCountFields) {
    ScnLayout layout = strip170();
    layout.descriptors = {{10, 0, 0}, {10, 30, 0}};
    layout.output_count = 7;
    EXPECT_EQ(scn_header_block(layout, 1, 0)[16], 7);
    // With an output count of 0 the field falls back to the number of descriptors, here 2.
    layout.output_count = 0;
    EXPECT_EQ(scn_header_block(layout, 1, 0)[16], 2);

    layout.pixel_universes = 300;
    const ScnBlock header = scn_header_block(layout, 1, 0);
    // The header has one byte for B, so 300 is capped at 255. The record length and the trailer
    // have four bytes and keep the full 300 × 512 = 153600, as checked below.
    EXPECT_EQ(header[1], 255);
    MemorySink sink;
    ASSERT_TRUE(write_scn_file(sink, layout, {Bytes(10)}, std::nullopt).ok());
    EXPECT_EQ(u32_at(sink.data, 512 + 12), 300u * 512);
    EXPECT_EQ(sink.data.size(), 512u + 512 + 300 * 512 + 512);
    EXPECT_EQ(u32_at(sink.data, sink.data.size() - 512 + 12), 300u * 512);
}

TEST(ScnFile, RecordCutsOrPads) {
    const Bytes source = bytes_of({1, 2, 3, 4});
    const Bytes cut = scn_record(33, "Pixs", source, 2);
    // 512 bytes of head plus the 2 asked for: scn_record does not round up to a block, so the
    // length passed in decides the size.
    ASSERT_EQ(cut.size(), 514u);
    EXPECT_EQ(slice(cut, 512, 2), bytes_of({1, 2}));
    const Bytes padded = scn_record(33, "Aux1", source, 8);
    EXPECT_EQ(slice(padded, 512, 8), bytes_of({1, 2, 3, 4, 0, 0, 0, 0}));
    // The length field at byte 12 holds the 8 bytes asked for, not the 4 the source had.
    EXPECT_EQ(slice(padded, 0, 20),
              bytes_of({'F', 'r', 'a', 'm', 33, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 'A', 'u', 'x', '1'}));
}

TEST(ScnFile, TimeStampsRoundHalfAwayFromZeroAndSaturate) {
    EXPECT_EQ(scn_time_ms(1, 30), 33u);
    EXPECT_EQ(scn_time_ms(2, 30), 67u);
    EXPECT_EQ(scn_time_ms(1, 8), 125u);
    EXPECT_EQ(scn_time_ms(1, 16), 63u);  // 62.5
    // The true time is far beyond 32 bits, so it stays at the largest value instead of wrapping
    // round to a small one.
    EXPECT_EQ(scn_time_ms(~std::uint64_t{0}, 1), 4294967295u);
}

TEST(ScnFile, WriteAndFlushFailures) {
    for (int fail_at : {0, 1, 2, 3}) {
        FailingSink sink(fail_at);
        auto status = write_scn_file(sink, strip170(), {Bytes(510)}, std::nullopt);
        ASSERT_FALSE(status.ok());
        // The status carries only the bare reason, as the flush case below shows; format_scn_error
        // puts the sentence in front.
        EXPECT_EQ(format_scn_error(status.error()), "Fehler beim Schreiben der .scn-Datei: No space left on device");
    }
    FailingSink flush_fails(1000, true);
    auto status = write_scn_file(flush_fails, strip170(), {Bytes(510)}, std::nullopt);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "No space left on device");
}

TEST(ScnFile, Size) {
    // 512 + 3 × 1024 + 512, the size the three-frame file above really has.
    EXPECT_EQ(scn_file_size(strip170(), 3, false), 4096u);
    // The flag alone adds the aux records here: strip170 has aux_ports 0, yet each frame counts
    // 2048 bytes.
    EXPECT_EQ(scn_file_size(strip170(), 30, true), 512u + 30 * 2048 + 512);
}

}  // namespace
}  // namespace glowmere::exports
