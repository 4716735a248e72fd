/*
 * Pins the exact bytes that write_tpm2_stream produces for the serial and the network form of
 * TPM2, along with its size limits, error texts and the size forecast. Serial output wraps a whole
 * frame in a header and an end byte, while the network form splits a frame into packets of up to
 * 1460 bytes with a header each. Frames are checked and written one after another, so a refusal
 * leaves the earlier frames in the sink. Memory sinks keep the bytes for comparison, and failing
 * sinks break a chosen write to show which step reports the error.
 */
#include "export/tpm2_stream_writer.hpp"

#include <gtest/gtest.h>

#include "export/sinks.hpp"

namespace glowmere::exports {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::FailingSink;
using testing::MemorySink;
using testing::slice;

// Values wrap modulo 256, so in ramp(1461) the last byte is 1460 − 5 × 256 = 180.
Bytes ramp(std::size_t n, int from = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(from + static_cast<int>(i));
    return b;
}

// Two RGB LEDs, three frames.
const std::vector<Bytes> kSmall{ramp(6, 1), ramp(6, 7), ramp(6, 13)};

TEST(Tpm2Serial, TwoLedsThreeFrames) {
    MemorySink sink;
    ASSERT_TRUE(write_tpm2_stream(sink, false, kSmall).ok());
    // The two bytes after 0xC9 0xDA are the payload length, high byte first. With the end byte
    // 0x36 a frame costs 5 bytes on top of its data, here 11 in all.
    const Bytes expected = bytes_of({0xC9, 0xDA, 0x00, 0x06, 1,  2,  3,  4,  5,  6,  0x36,  //
                                     0xC9, 0xDA, 0x00, 0x06, 7,  8,  9,  10, 11, 12, 0x36,  //
                                     0xC9, 0xDA, 0x00, 0x06, 13, 14, 15, 16, 17, 18, 0x36});
    EXPECT_EQ(sink.data, expected);
    EXPECT_EQ(sink.flushes, 0);  // the caller flushes
}

TEST(Tpm2Net, TwoLedsThreeFrames) {
    MemorySink sink;
    ASSERT_TRUE(write_tpm2_stream(sink, true, kSmall).ok());
    // The last two header bytes are the packet number, counted from 1, and the number of packets
    // in the frame. The header starts with 0x9C here, not with the serial 0xC9.
    const Bytes expected = bytes_of({0x9C, 0xDA, 0x00, 0x06, 0x01, 0x01, 1,  2,  3,  4,  5,  6,   //
                                     0x9C, 0xDA, 0x00, 0x06, 0x01, 0x01, 7,  8,  9,  10, 11, 12,  //
                                     0x9C, 0xDA, 0x00, 0x06, 0x01, 0x01, 13, 14, 15, 16, 17, 18});
    EXPECT_EQ(sink.data, expected);  // no end byte in the network form
}

TEST(Tpm2Net, FrameOf1461BytesTakesTwoPackets) {
    const Bytes frame = ramp(1461);
    MemorySink sink;
    ASSERT_TRUE(write_tpm2_stream(sink, true, {frame}).ok());
    // 1461 bytes split into 1460 + 1. The length 0x05 0xB4 is 1460, and the second header starts
    // at 6 + 1460 = 1466.
    ASSERT_EQ(sink.data.size(), 6u + 1460u + 6u + 1u);
    EXPECT_EQ(slice(sink.data, 0, 6), bytes_of({0x9C, 0xDA, 0x05, 0xB4, 1, 2}));
    EXPECT_EQ(slice(sink.data, 6, 1460), slice(frame, 0, 1460));
    EXPECT_EQ(slice(sink.data, 1466, 6), bytes_of({0x9C, 0xDA, 0x00, 0x01, 2, 2}));
    EXPECT_EQ(sink.data.back(), frame.back());
}

TEST(Tpm2Net, FrameOf1460BytesIsOnePacket) {
    MemorySink sink;
    // An exact fit must not bring an empty second packet.
    ASSERT_TRUE(write_tpm2_stream(sink, true, {ramp(1460)}).ok());
    ASSERT_EQ(sink.data.size(), 1466u);
    EXPECT_EQ(slice(sink.data, 0, 6), bytes_of({0x9C, 0xDA, 0x05, 0xB4, 1, 1}));
}

TEST(Tpm2Net, PacketLimit) {
    MemorySink sink;
    // Packet number and total take one byte each, which caps a frame at 255 × 1460 = 372300 bytes.
    // The last header, at 254 × 1466, must read 255 of 255.
    ASSERT_TRUE(write_tpm2_stream(sink, true, {Bytes(255 * 1460)}).ok());
    EXPECT_EQ(sink.data.size(), 255u * 1466u);
    EXPECT_EQ(slice(sink.data, 254 * 1466, 6), bytes_of({0x9C, 0xDA, 0x05, 0xB4, 255, 255}));

    MemorySink refused;
    // The first frame is written before the second one is refused.
    auto status = write_tpm2_stream(refused, true, {ramp(3), Bytes(255 * 1460 + 1)});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Frame 1 benoetigt 256 Packets, TPM2.Net erlaubt max. 255");
    // These are the 6 + 3 bytes of frame 0; the refused frame adds nothing, not even a first
    // packet.
    EXPECT_EQ(refused.data.size(), 9u);
}

TEST(Tpm2Serial, FrameSizeLimit) {
    MemorySink sink;
    // 65535 is the largest value of the 16-bit length field. One byte more is refused below, after
    // frame 0 has already been written.
    ASSERT_TRUE(write_tpm2_stream(sink, false, {Bytes(65535)}).ok());
    EXPECT_EQ(slice(sink.data, 0, 4), bytes_of({0xC9, 0xDA, 0xFF, 0xFF}));
    EXPECT_EQ(sink.data.size(), 65540u);

    MemorySink refused;
    auto status = write_tpm2_stream(refused, false, {ramp(2), Bytes(65536)});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Frame 1 ist 65536 Byte gross, TPM2 erlaubt max. 65535 Byte/Frame");
    EXPECT_EQ(refused.data, bytes_of({0xC9, 0xDA, 0x00, 0x02, 0, 1, 0x36}));
}

TEST(Tpm2, EmptyFramesAndNoFrames) {
    MemorySink serial, net;
    // The two forms differ for an empty frame: serial still writes a header with length 0 and the
    // end byte, while the network form has no data to split and writes no packet.
    ASSERT_TRUE(write_tpm2_stream(serial, false, {Bytes{}}).ok());
    ASSERT_TRUE(write_tpm2_stream(net, true, {Bytes{}}).ok());
    EXPECT_EQ(serial.data, bytes_of({0xC9, 0xDA, 0x00, 0x00, 0x36}));
    EXPECT_TRUE(net.data.empty());

    MemorySink none_serial, none_net;
    ASSERT_TRUE(write_tpm2_stream(none_serial, false, {}).ok());
    ASSERT_TRUE(write_tpm2_stream(none_net, true, {}).ok());
    EXPECT_TRUE(none_serial.data.empty());
    EXPECT_TRUE(none_net.data.empty());
}

TEST(Tpm2, WriteFailureTexts) {
    // fail_at counts writes. Serial makes three per frame (header, data, end byte), so write 4 is
    // the data of frame 1. The network form makes two per packet, so with two packets per frame
    // write 4 is the first header of frame 1. In the texts frames count from 0 and packets from 1.
    struct Case {
        bool net;
        int fail_at;
        std::string text;
    };
    // Two frames; the network frame is 1461 bytes, so it takes two packets.
    const Case cases[] = {
        {false, 0, "TPM2-Serial Header schreiben fehlgeschlagen: No space left on device"},
        {false, 1, "TPM2-Serial Frame 0 schreiben fehlgeschlagen: No space left on device"},
        {false, 2, "TPM2-Serial Frame-Ende schreiben fehlgeschlagen: No space left on device"},
        {false, 4, "TPM2-Serial Frame 1 schreiben fehlgeschlagen: No space left on device"},
        {true, 0, "TPM2.Net Header schreiben fehlgeschlagen (Frame 0, Pkt 1): No space left on device"},
        {true, 1, "TPM2.Net Payload schreiben fehlgeschlagen (Frame 0, Pkt 1): No space left on device"},
        {true, 2, "TPM2.Net Header schreiben fehlgeschlagen (Frame 0, Pkt 2): No space left on device"},
        {true, 3, "TPM2.Net Payload schreiben fehlgeschlagen (Frame 0, Pkt 2): No space left on device"},
        {true, 4, "TPM2.Net Header schreiben fehlgeschlagen (Frame 1, Pkt 1): No space left on device"},
    };
    for (const auto& c : cases) {
        FailingSink sink(c.fail_at);
        const std::vector<Bytes> frames =
            c.net ? std::vector<Bytes>{ramp(1461), ramp(1461)} : std::vector<Bytes>{ramp(6), ramp(6)};
        auto status = write_tpm2_stream(sink, c.net, frames);
        ASSERT_FALSE(status.ok()) << c.text;
        EXPECT_EQ(status.error(), c.text);
    }
}

TEST(Tpm2, StreamSize) {
    EXPECT_EQ(tpm2_stream_size(Tpm2Form::Serial, 3, 6), 33u);  // f × (n + 5)
    EXPECT_EQ(tpm2_stream_size(Tpm2Form::Net, 3, 6), 36u);
    // Two packets add two headers: 1461 + 2 × 6 = 1473.
    EXPECT_EQ(tpm2_stream_size(Tpm2Form::Net, 1, 1461), 1473u);
    EXPECT_EQ(tpm2_stream_size(Tpm2Form::Net, 5, 0), 0u);
    // The true size doesn't fit 64 bits, so the result stays at the largest value and does not
    // wrap to a small one.
    EXPECT_EQ(tpm2_stream_size(Tpm2Form::Serial, ~std::uint64_t{0}, 6), ~std::uint64_t{0});
}

}  // namespace
}  // namespace glowmere::exports
