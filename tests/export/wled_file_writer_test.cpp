/*
 * Checks the WLED file writer down to the byte, and the conversion of LED data to the three- or
 * four-byte pixels such a file holds. A file is a 20-byte header followed by the frames, and the
 * header carries a CRC-32 of the frame data. The one-call writer and the streaming writer must
 * give the same bytes, although the streaming one puts the CRC in at the end. The conversion tests
 * walk a frame fixture by fixture, with the LED type setting how many bytes are read and how white
 * is folded in.
 */
#include "export/wled_file_writer.hpp"

#include <gtest/gtest.h>

#include "export/sinks.hpp"

namespace glowmere::exports {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::FailingSink;
using testing::MemorySink;
using testing::slice;

// Sets just the two members the pixel conversion tests depend on; the others keep their defaults.
ExportFixture fixture(LedType type, std::uint64_t leds) {
    ExportFixture f;
    f.led_type = type;
    f.led_count = leds;
    return f;
}

// One RGB fixture of two LEDs, three frames holding the bytes 1 to 18.
const std::vector<Bytes> kFrames{bytes_of({1, 2, 3, 4, 5, 6}), bytes_of({7, 8, 9, 10, 11, 12}),
                                 bytes_of({13, 14, 15, 16, 17, 18})};

// The header fields take 4 + 1 + 1 + 2 + 4 + 4 + 4 = 20 bytes, and 18 data bytes make 38. Numbers
// are stored low byte first, so the CRC appears reversed.
const Bytes kGolden = [] {
    Bytes b = bytes_of({0x57, 0x4C, 0x45, 0x44,  // "WLED"
                        0x1E,                    // 30 fps
                        0x00,                    // RGB
                        0x02, 0x00,              // 2 LEDs
                        0x03, 0x00, 0x00, 0x00,  // 3 frames
                        0x37, 0x1A, 0xA6, 0x01,  // CRC-32 of the bytes 1..18: 0x01A61A37
                        0x00, 0x00, 0x00, 0x00});
    for (int i = 1; i <= 18; ++i) b.push_back(static_cast<std::uint8_t>(i));
    return b;
}();

TEST(WledFile, TwoLedsThreeFrames) {
    MemorySink sink;
    ASSERT_TRUE(write_wled_file(sink, 2, 30, 0, kFrames).ok());
    EXPECT_EQ(sink.data.size(), 38u);
    EXPECT_EQ(sink.data, kGolden);
}

TEST(WledFile, StreamingWriterGivesTheSameBytes) {
    MemorySink sink;
    // The frame count is given up front because begin writes it before any frame arrives. The
    // calls run begin, write_frame with rising indices, then finish; the bytes match the golden
    // file only after finish has put in the CRC.
    WledFileWriter writer(sink, 2, 30, 0, kFrames.size());
    ASSERT_TRUE(writer.begin().ok());
    for (std::size_t i = 0; i < kFrames.size(); ++i) ASSERT_TRUE(writer.write_frame(i, kFrames[i]).ok());
    ASSERT_TRUE(writer.finish().ok());
    EXPECT_EQ(sink.data, kGolden);
}

TEST(WledFile, CrcCheckValue) {
    // The CRC-32/ISO-HDLC check value: "123456789" gives 0xCBF43926.
    const Bytes digits = bytes_of({'1', '2', '3', '4', '5', '6', '7', '8', '9'});
    MemorySink sink;
    // Nine digits pass as one frame of 3 RGB LEDs. The CRC sits at offset 12, behind magic, rate,
    // flags, LED count and frame count.
    ASSERT_TRUE(write_wled_file(sink, 3, 1, 0, {digits}).ok());
    EXPECT_EQ(slice(sink.data, 12, 4), bytes_of({0x26, 0x39, 0xF4, 0xCB}));

    MemorySink empty;
    ASSERT_TRUE(write_wled_file(empty, 3, 1, 0, {}).ok());
    EXPECT_EQ(slice(empty.data, 8, 8), Bytes(8, 0));  // no frames: count 0, CRC 0
}

TEST(WledFile, WrongFrameLengthIsRefusedBeforeWriting) {
    MemorySink sink;
    // The expected length is 2 LEDs × 3 bytes = 6. Frame 0 is valid and still not written, because
    // all lengths are checked before the first write, unlike in the TPM2 writer.
    auto status = write_wled_file(sink, 2, 30, 0, {Bytes(6), Bytes(5)});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Frame 1 hat ungueltige Groesse: 5 (erwartet 6)");
    EXPECT_TRUE(sink.data.empty());

    // 65536 LEDs wrap the 16-bit LED count to 0.
    MemorySink wrapped;
    auto too_many = write_wled_file(wrapped, static_cast<std::uint16_t>(65536), 30, 0, {Bytes(3 * 65536)});
    ASSERT_FALSE(too_many.ok());
    EXPECT_EQ(too_many.error(), "Frame 0 hat ungueltige Groesse: 196608 (erwartet 0)");
}

TEST(WledFile, WriteFailureTexts) {
    // The header goes out in seven writes, numbered 0 to 6, and write 7 is the first frame data.
    // Here the CRC is already written as part of the header, so it is computed beforehand.
    const std::pair<int, std::string> cases[] = {
        {0, "Magic-Bytes schreiben fehlgeschlagen: No space left on device"},
        {1, "FPS schreiben fehlgeschlagen: No space left on device"},
        {2, "Flags schreiben fehlgeschlagen: No space left on device"},
        {3, "LED-Count schreiben fehlgeschlagen: No space left on device"},
        {4, "Frame-Count schreiben fehlgeschlagen: No space left on device"},
        {5, "CRC32 schreiben fehlgeschlagen: No space left on device"},
        {6, "Reserved-Bytes schreiben fehlgeschlagen: No space left on device"},
        {7, "Frame-Daten schreiben fehlgeschlagen: No space left on device"},
    };
    for (const auto& [fail_at, text] : cases) {
        FailingSink sink(fail_at);
        auto status = write_wled_file(sink, 2, 30, 0, kFrames);
        ASSERT_FALSE(status.ok()) << text;
        EXPECT_EQ(status.error(), text);
    }
    // The streaming writer puts the CRC in last.
    FailingSink sink(100, true);
    // The limit of 100 writes is not reached, so begin and write_frame succeed. Only overwrites
    // and flushes fail, and finish has to report that.
    WledFileWriter writer(sink, 2, 30, 0, 1);
    ASSERT_TRUE(writer.begin().ok());
    ASSERT_TRUE(writer.write_frame(0, kFrames[0]).ok());
    auto finish = writer.finish();
    ASSERT_FALSE(finish.ok());
    EXPECT_EQ(finish.error(), "CRC32 schreiben fehlgeschlagen: No space left on device");
}

TEST(WledPixels, ThreeByteConversion) {
    struct Case {
        LedType type;
        Bytes led;
        Bytes pixel;
    };
    // For RGBCCT the halved sum of the two whites is added to every colour, rounded down and
    // capped at 255: 255 and 254 give 254, and 200 + 100 gives 255. CCT (100, 0) puts 100 in all
    // three colours and adds 255 / 4 = 63 to red, giving 163; at (100, 255) the 63 goes to blue
    // instead.
    const Case cases[] = {
        {LedType::RGB, bytes_of({10, 20, 30}), bytes_of({10, 20, 30})},
        {LedType::RGBCCT, bytes_of({0, 0, 0, 255, 254}), bytes_of({254, 254, 254})},
        {LedType::RGBCCT, bytes_of({200, 10, 0, 100, 100}), bytes_of({255, 110, 100})},
        {LedType::CCT, bytes_of({100, 0}), bytes_of({163, 100, 100})},
        {LedType::CCT, bytes_of({100, 255}), bytes_of({100, 100, 163})},
        {LedType::CCT, bytes_of({250, 0}), bytes_of({255, 250, 250})},
    };
    for (const auto& c : cases) {
        const ExportFixture f = fixture(c.type, 1);
        Bytes out;
        wled_frame_to_rgb(c.led, std::span(&f, 1), out);
        EXPECT_EQ(out, c.pixel) << engine::led_type_name(c.type);
    }
}

TEST(WledPixels, FourByteConversion) {
    struct Case {
        LedType type;
        Bytes led;
        Bytes pixel;
    };
    // White has its own byte here, so RGBCCT colours pass unchanged and the average goes fourth.
    // 255 + 255 = 510 exceeds a byte, so the sum needs a wider type. CCT keeps its brightness in
    // the white byte and leaves only the tint of 63 in red or blue.
    const Case cases[] = {
        {LedType::RGB, bytes_of({10, 20, 30}), bytes_of({10, 20, 30, 0})},
        {LedType::RGBW, bytes_of({10, 20, 30, 40}), bytes_of({10, 20, 30, 40})},
        {LedType::RGBCCT, bytes_of({0, 0, 0, 255, 254}), bytes_of({0, 0, 0, 254})},
        {LedType::RGBCCT, bytes_of({1, 2, 3, 255, 255}), bytes_of({1, 2, 3, 255})},  // no overflow before halving
        {LedType::CCT, bytes_of({100, 0}), bytes_of({63, 0, 0, 100})},
        {LedType::CCT, bytes_of({100, 255}), bytes_of({0, 0, 63, 100})},
    };
    for (const auto& c : cases) {
        const ExportFixture f = fixture(c.type, 1);
        Bytes out;
        wled_frame_to_rgbw(c.led, std::span(&f, 1), out);
        EXPECT_EQ(out, c.pixel) << engine::led_type_name(c.type);
    }
}

TEST(WledPixels, MixedFixturesPickTheForm) {
    const std::vector<ExportFixture> with_rgbw{fixture(LedType::RGBW, 1), fixture(LedType::RGB, 2)};
    EXPECT_TRUE(wled_needs_white(with_rgbw));
    // The bytes split into 4 + 3 + 3. The RGBW LED is copied as it is, and both RGB LEDs get a
    // white byte of 0 so that all pixels have the same width.
    const Bytes frame = bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const auto converted = wled_pixels_to_rgbw({frame}, with_rgbw);
    EXPECT_EQ(converted.at(0), bytes_of({1, 2, 3, 4, 5, 6, 7, 0, 8, 9, 10, 0}));

    const std::vector<ExportFixture> cct_only{fixture(LedType::RGBCCT, 1), fixture(LedType::CCT, 1)};
    // RGBCCT and CCT do have white channels, but they don't ask for the four-byte form; their
    // white is mixed into the colours.
    EXPECT_FALSE(wled_needs_white(cct_only));
    EXPECT_EQ(wled_pixels_to_rgb({bytes_of({0, 0, 0, 255, 254, 100, 0})}, cct_only).at(0),
              bytes_of({254, 254, 254, 163, 100, 100}));
}

TEST(WledPixels, LedsPastTheFrameEndAreLeftOut) {
    // The first fixture claims 3 LEDs but the frame holds 2; the second
    // fixture reads on from where the first stopped.
    const std::vector<ExportFixture> fixtures{fixture(LedType::RGB, 3), fixture(LedType::CCT, 1)};
    Bytes out;
    // Two RGB LEDs use 6 bytes. The third would need 3 but 2 are left, so it is skipped without
    // using them up and the CCT LED reads them. The output is 3 pixels long, not the 4 the
    // fixtures claim.
    wled_frame_to_rgb(bytes_of({1, 2, 3, 4, 5, 6, 7, 8}), fixtures, out);
    // CCT (7, 8): R = 7 + (255 - 8) / 4 = 68, G = 7, B = 7 + 8 / 4 = 9.
    EXPECT_EQ(out, bytes_of({1, 2, 3, 4, 5, 6, 68, 7, 9}));
}

TEST(WledFile, Size) {
    // 20 header bytes plus 3 × 2 pixels of 3 bytes make 38. Flag value 1 switches to 4 bytes per
    // pixel, giving 20 + 24 = 44.
    EXPECT_EQ(wled_file_size(3, 2, 0), 38u);
    EXPECT_EQ(wled_file_size(3, 2, 1), 44u);
}

}  // namespace
}  // namespace glowmere::exports
