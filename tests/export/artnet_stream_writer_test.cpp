/*
 * Pins the byte layout of the recorded Art-Net stream and the error texts of its writer, by
 * writing into memory or into a sink that fails at a chosen point. A 12-byte header is followed by
 * one fixed-size record per universe and frame, so a record can be found by its index alone. The
 * records run frame by frame, and within a frame in the order the universes were passed. A
 * successful write returns the number of records.
 */
#include "export/artnet_stream_writer.hpp"

#include <gtest/gtest.h>

#include "export/sinks.hpp"

namespace glowmere::exports {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::FailingSink;
using testing::MemorySink;
using testing::slice;

constexpr std::size_t kHeader = 12;
// 2 bytes of length, 18 of ArtDmx head and 512 channels. The length field does not count itself,
// hence 530 in the file.
constexpr std::size_t kRecord = 532;

DmxBlock filled(std::uint8_t v) {
    DmxBlock b;
    b.fill(v);
    return b;
}

// The sequence byte of record r (ArtDmx byte 12, after the 2-byte length).
std::uint8_t sequence_of(const Bytes& file, std::size_t r) { return file[kHeader + r * kRecord + 2 + 12]; }

TEST(ArtnetStream, OneUniverseTwoFrames) {
    MemorySink sink;
    // Universe 0x0102 has two different bytes, so swapping SubUni (0x02) and Net (0x01) would
    // show. The frame rate 40 appears as 0x28 in the header.
    auto records = write_artnet_stream(sink, 40, {{0x0102, {filled(0xAB), filled(0xCD)}}});
    ASSERT_TRUE(records.ok()) << records.error();
    EXPECT_EQ(*records, 2u);
    ASSERT_EQ(sink.data.size(), 1076u);
    EXPECT_EQ(slice(sink.data, 0, kHeader),
              bytes_of({'G', 'S', 'A', 'N', 0x01, 0x28, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00}));
    const Bytes artdmx_head = bytes_of({'A', 'r', 't', '-', 'N', 'e', 't', 0x00,  //
                                        0x00, 0x50,                               // OpDmx, low byte first
                                        0x00, 0x0E,                               // version 14
                                        0x01,                                     // sequence
                                        0x00,                                     // physical
                                        0x02, 0x01,                               // SubUni, Net
                                        0x02, 0x00});                             // length 512
    EXPECT_EQ(slice(sink.data, kHeader, 2), bytes_of({0x12, 0x02}));              // 530, little-endian
    EXPECT_EQ(slice(sink.data, kHeader + 2, 18), artdmx_head);
    EXPECT_EQ(slice(sink.data, kHeader + 20, 512), Bytes(512, 0xAB));
    EXPECT_EQ(slice(sink.data, kHeader + kRecord, 2), bytes_of({0x12, 0x02}));
    EXPECT_EQ(sequence_of(sink.data, 1), 2);
    EXPECT_EQ(slice(sink.data, kHeader + kRecord + 20, 512), Bytes(512, 0xCD));
}

// The sequence follows the frame index: records 0 to 254 carry 1 to 255, and record 255 starts
// again at 1. Art-Net reserves 0 for a sender that does not use sequence numbers.
TEST(ArtnetStream, SequenceWrapsFrom255To1) {
    MemorySink sink;
    ASSERT_TRUE(write_artnet_stream(sink, 30, {{1, std::vector<DmxBlock>(256)}}).ok());
    ASSERT_EQ(sink.data.size(), kHeader + 256 * kRecord);
    for (std::size_t r = 0; r < 255; ++r) EXPECT_EQ(sequence_of(sink.data, r), r + 1);
    EXPECT_EQ(sequence_of(sink.data, 255), 1);  // never 0
}

TEST(ArtnetStream, UniversesAlternateWithTheirOwnSequence) {
    MemorySink sink;
    auto records = write_artnet_stream(sink, 30, {{0, std::vector<DmxBlock>(2)}, {1, std::vector<DmxBlock>(2)}});
    ASSERT_TRUE(records.ok());
    EXPECT_EQ(*records, 4u);
    // The universe count is the header's last field, 16 bits, low byte first.
    EXPECT_EQ(slice(sink.data, 10, 2), bytes_of({0x02, 0x00}));
    // Frame 0 of both universes comes before frame 1 of either, and both records of a frame carry
    // the same sequence number.
    const int universes[] = {0, 1, 0, 1};
    const int sequences[] = {1, 1, 2, 2};
    for (std::size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(sink.data[kHeader + r * kRecord + 2 + 14], universes[r]) << r;  // SubUni
        EXPECT_EQ(sequence_of(sink.data, r), sequences[r]) << r;
    }
}

TEST(ArtnetStream, EmptyUniverseListWritesOnlyTheHeader) {
    MemorySink sink;
    auto records = write_artnet_stream(sink, 25, {});
    ASSERT_TRUE(records.ok());
    EXPECT_EQ(*records, 0u);
    EXPECT_EQ(sink.data, bytes_of({'G', 'S', 'A', 'N', 1, 25, 0, 0, 0, 0, 0, 0}));
}

TEST(ArtnetStream, RefusalsBeforeAnythingIsWritten) {
    struct Case {
        std::uint8_t fps;
        std::vector<UniverseBlocks> universes;
        std::string text;
    };
    // One more than the header's 16-bit universe count can hold. The numbers 0 to 65535 still fit
    // the cast, and every universe has zero frames, so the frame counts agree and only the number
    // of universes is refused.
    std::vector<UniverseBlocks> too_many(65536);
    for (std::size_t i = 0; i < too_many.size(); ++i) too_many[i].universe = static_cast<std::uint16_t>(i);
    const Case cases[] = {
        {0, {{1, std::vector<DmxBlock>(1)}}, "Framerate muss > 0 sein"},
        {30,
         {{3, std::vector<DmxBlock>(3)}, {4, std::vector<DmxBlock>(3)}, {2, std::vector<DmxBlock>(2)}},
         "Universum 2 hat 2 Frames, erwartet 3 (frame-synchron erforderlich)"},
        {30, too_many, "Zu viele Universen: 65536 (max. 65535)"},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        auto records = write_artnet_stream(sink, c.fps, c.universes);
        ASSERT_FALSE(records.ok()) << c.text;
        EXPECT_EQ(records.error(), c.text);
        // Not even the magic may be written: these checks need nothing but the arguments.
        EXPECT_TRUE(sink.data.empty());
    }
}

// An Art-Net port address has 15 bits, so 32768 is the first number beyond it. Unlike the refusals
// above, this one comes only when the record's turn does, after earlier output has reached the
// sink.
TEST(ArtnetStream, UniverseBeyondThePortAddressRangeFailsMidFile) {
    MemorySink sink;
    auto records = write_artnet_stream(sink, 30, {{1, std::vector<DmxBlock>(1)}, {32768, std::vector<DmxBlock>(1)}});
    ASSERT_FALSE(records.ok());
    // rfind from position 0 can match only at the start, so this compares the prefix and leaves
    // the reason after the colon open.
    EXPECT_EQ(records.error().rfind("Invalid universe address 32768: ", 0), 0u) << records.error();
    EXPECT_EQ(sink.data.size(), kHeader + kRecord);  // header and universe 1's record stay
}

// The number selects the failing write, counted from 0: four writes make the header, then each
// record takes two, its length and its body. So 6 is the length of the second record, in frame 1.
TEST(ArtnetStream, WriteFailureTexts) {
    const std::pair<int, std::string> cases[] = {
        {0, "ArtNet-Stream Magic schreiben fehlgeschlagen: No space left on device"},
        {1, "ArtNet-Stream Header schreiben fehlgeschlagen: No space left on device"},
        {2, "ArtNet-Stream frame_count schreiben fehlgeschlagen: No space left on device"},
        {3, "ArtNet-Stream universe_count schreiben fehlgeschlagen: No space left on device"},
        {4, "ArtNet-Stream Record-Laenge schreiben fehlgeschlagen (Frame 0, Uni 7): No space left on device"},
        {5, "ArtNet-Stream Record schreiben fehlgeschlagen (Frame 0, Uni 7): No space left on device"},
        {6, "ArtNet-Stream Record-Laenge schreiben fehlgeschlagen (Frame 1, Uni 7): No space left on device"},
    };
    for (const auto& [fail_at, text] : cases) {
        FailingSink sink(fail_at);
        auto records = write_artnet_stream(sink, 30, {{7, std::vector<DmxBlock>(2)}});
        ASSERT_FALSE(records.ok()) << text;
        EXPECT_EQ(records.error(), text);
    }
}

TEST(ArtnetStream, Size) {
    // 12 + 2 x 1 x 532 = 1076, the size OneUniverseTwoFrames finds in the sink.
    EXPECT_EQ(artnet_stream_size(2, 1), 1076u);
    EXPECT_EQ(artnet_stream_size(0, 0), 12u);
}

}  // namespace
}  // namespace glowmere::exports
