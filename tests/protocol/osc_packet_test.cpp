// OSC packets written out by hand, byte by byte: strings
// NUL-terminated and padded to four bytes, big-endian numbers.
#include <gtest/gtest.h>

#include <string>

#include "protocol/osc_packet.hpp"

using namespace glowmere::protocol;
using namespace std::string_literals;

namespace {

// The span borrows the string's buffer, so the string must outlive every use of it. The length
// comes from size(), so embedded NULs count as data.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

OscMessage decode_message(const std::string& datagram) {
    auto packet = decode_osc_packet(bytes_of(datagram));
    EXPECT_TRUE(packet.ok()) << (packet.ok() ? "" : packet.error());
    // EXPECT_TRUE records the failure and carries on, so this return keeps a failed result from
    // being dereferenced. The caller then gets an empty message.
    if (!packet.ok()) return {};
    return std::get<OscMessage>(*packet);
}

std::string error_of(const std::string& datagram) {
    auto packet = decode_osc_packet(bytes_of(datagram));
    // A datagram that decodes by mistake yields a text equal to none of the expected errors, so
    // the comparison fails with a readable value.
    return packet.ok() ? "<decoded>" : packet.error();
}

}  // namespace

TEST(OscPacket, MessageWithoutTypeTagsHasNoArguments) {
    const std::string play = "/glowmere/playback/play\0"s;  // 23 characters + NUL = 24
    const OscMessage message = decode_message(play);
    EXPECT_EQ(message.address, "/glowmere/playback/play");
    EXPECT_TRUE(message.arguments.empty());
    // A type tag string holding only the comma, padded to four bytes, also means no arguments.
    EXPECT_TRUE(decode_message(play + ",\0\0\0"s).arguments.empty());
}

TEST(OscPacket, NumericArguments) {
    const std::string address = "/glowmere/brightness\0\0\0\0"s;  // 20 characters, NUL, 3 pad
    struct Case {
        std::string tags_and_data;
        OscArgument expected;
    } cases[] = {
        {",i\0\0\x00\x00\x00\x01"s, std::int32_t{1}},
        {",i\0\0\xFF\xFF\xFE\x0C"s, std::int32_t{-500}},
        {",f\0\0\x3E\x80\x00\x00"s, 0.25f},
        {",f\0\0\x44\x9A\x5C\xCD"s, 1234.9f},
        {",d\0\0\x3F\xD0\x00\x00\x00\x00\x00\x00"s, 0.25},
        {",h\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFE\x0C"s, std::int64_t{-500}},
        {",t\0\0\x00\x00\x00\x00\x00\x00\x00\x01"s, OscTimeTag{1}},
        {",c\0\0\x00\x00\x00\x41"s, OscChar{'A'}},
        {",r\0\0\x01\x02\x03\x04"s, OscRgba{1, 2, 3, 4}},
        {",m\0\0\x00\x90\x3C\x7F"s, OscMidi{0, 0x90, 0x3C, 0x7F}},
        {",T\0\0"s, true},
        {",F\0\0"s, false},
        {",N\0\0"s, OscNil{}},
        {",I\0\0"s, OscInfinitum{}},
    };
    for (const auto& c : cases) {
        const OscMessage message = decode_message(address + c.tags_and_data);
        // Has to stop the test, because reading arguments[0] of an empty list would be undefined.
        ASSERT_EQ(message.arguments.size(), 1u) << c.tags_and_data;
        EXPECT_EQ(message.arguments[0], c.expected) << c.tags_and_data;
    }
}

TEST(OscPacket, TextBlobAndArrayArguments) {
    // The tag string has 8 characters and so takes four NULs to reach 12 bytes: a length that is
    // already a multiple of four still needs a terminator. The brackets have no data of their own.
    // The blob is its size 3, three bytes and one byte of padding.
    const std::string datagram = "/a\0\0"s + ",sSb[if]\0\0\0\0"s + "x\0\0\0"s + "sym\0"s +
                                 "\x00\x00\x00\x03\x01\x02\x03\x00"s + "\x00\x00\x00\x07"s + "\x3F\x80\x00\x00"s;
    const OscMessage message = decode_message(datagram);
    EXPECT_EQ(message.address, "/a");
    // Four, not five: the int and the float between the brackets become one OscArray argument.
    ASSERT_EQ(message.arguments.size(), 4u);
    EXPECT_EQ(std::get<OscString>(message.arguments[0]).text, "x");
    EXPECT_EQ(std::get<OscSymbol>(message.arguments[1]).text, "sym");
    // The size prefix bounds the blob, so the padding byte after it must not show up here.
    const auto blob = std::get<OscBlob>(message.arguments[2]).bytes;
    EXPECT_EQ(std::vector<std::uint8_t>(blob.begin(), blob.end()), (std::vector<std::uint8_t>{1, 2, 3}));
    const auto& array = std::get<OscArray>(message.arguments[3]).items;
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0], OscArgument(std::int32_t{7}));
    EXPECT_EQ(array[1], OscArgument(1.0f));
}

TEST(OscPacket, BundlesKeepTheirElementsInOrder) {
    const std::string position = "/glowmere/playback/position\0"s + ",i\0\0\x00\x00\x03\xE8"s;  // 28 + 8 bytes
    const std::string play = "/glowmere/playback/play\0"s;                                      // 24 bytes
    // A big-endian 32-bit size stands before every element: 0x18 = 24 for the play message, 0x24 =
    // 28 + 8 = 36 for the position message, and 0x2C = 8 + 8 + 4 + 24 = 44 for this inner bundle.
    const std::string inner = "#bundle\0"s + "\0\0\0\0\0\0\0\x01"s + "\x00\x00\x00\x18"s + play;
    const std::string datagram = "#bundle\0"s + "\x83\xAA\x7E\x80\x00\x00\x00\x00"s + "\x00\x00\x00\x24"s + position +
                                 "\x00\x00\x00\x2C"s + inner;
    auto packet = decode_osc_packet(bytes_of(datagram));
    ASSERT_TRUE(packet.ok()) << packet.error();
    const auto& bundle = std::get<OscBundle>(*packet);
    EXPECT_EQ(bundle.time_tag.value, 0x83AA7E8000000000ull);
    ASSERT_EQ(bundle.elements.size(), 2u);
    const auto& first = std::get<OscMessage>(bundle.elements[0]);
    EXPECT_EQ(first.address, "/glowmere/playback/position");
    EXPECT_EQ(first.arguments.at(0), OscArgument(std::int32_t{1000}));
    const auto& nested = std::get<OscBundle>(bundle.elements[1]);
    EXPECT_EQ(nested.time_tag.value, 1u);
    EXPECT_EQ(std::get<OscMessage>(nested.elements.at(0)).address, "/glowmere/playback/play");
    // An empty bundle is a bundle without elements.
    auto empty = decode_osc_packet(bytes_of("#bundle\0"s + "\0\0\0\0\0\0\0\0"s));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(std::get<OscBundle>(*empty).elements.empty());
}

TEST(OscPacket, Refusals) {
    std::string deep = "/a\0\0"s;
    // Wraps the message in 17 bundles from the inside out. Each layer puts 8 + 8 + 4 = 20 bytes in
    // front, so the innermost bundle, the seventeenth level, starts at 16 * 20 = 320, the offset
    // named in the last row.
    for (int i = 0; i < 17; ++i) {
        std::string size(4, '\0');
        size[3] = static_cast<char>(deep.size());
        // One byte would not hold the larger sizes: the last one written is 4 + 16 * 20 = 324 =
        // 0x0144.
        size[2] = static_cast<char>(deep.size() >> 8);
        deep = "#bundle\0"s + std::string(8, '\0') + size + deep;
    }
    // The byte in each error counts from the start of the whole datagram, even inside a bundle: in
    // the last padding row the element starts at 20 and its bad byte is at 23. Cut-off data is
    // reported at the start of its field, while bad padding and unknown tags are reported at the
    // offending byte itself. The refused element sizes are 8 with only four bytes following, 3 as
    // no multiple of four, and 0.
    struct Case {
        std::string datagram;
        std::string error;
    } cases[] = {
        {"", "empty packet at byte 0"},
        {"/glowmere", "string without terminating NUL at byte 0"},
        {"/ab\0\0"s, "string padding cut off at byte 4"},
        {"/abcd\0"s, "string padding cut off at byte 0"},
        {"/a\0x"s, "string padding is not NUL at byte 3"},
        {"glowmere\0\0\0\0"s, "address must start with '/' at byte 0"},
        {"/a\0\0i\0\0\0"s, "type tags must start with ',' at byte 4"},
        {"/a\0\0,x\0\0"s, "unknown type tag 'x' at byte 5"},
        {"/a\0\0,i\0\0\0\0"s, "argument 'i' cut off at byte 8"},
        {"/a\0\0,d\0\0\0\0\0\0"s, "argument 'd' cut off at byte 8"},
        {"/a\0\0,s\0\0"s, "argument 's' cut off at byte 8"},
        {"/a\0\0,b\0\0\0\0\0\x09\x01\x02\x03\x04"s, "blob of 9 bytes cut off at byte 8"},
        {"/a\0\0,[i\0\0\0\0\0\x01"s, "'[' without ']' at byte 4"},
        {"/a\0\0,i]\0\0\0\0\x01"s, "']' without '[' at byte 6"},
        {"/a\0\0,i\0\0\0\0\0\x01\0\0\0\0"s, "bytes left after the last argument at byte 12"},
        {"/a\0\0,s\0\0\xC3\x28\0\0"s, "string is not valid UTF-8 at byte 8"},
        {"#bundlx\0\0\0\0\0\0\0\0\0"s, "bad bundle header at byte 0"},
        {"#bundle\0\0\0\0\0"s, "bundle time tag cut off at byte 8"},
        {"#bundle\0"s + std::string(8, '\0') + "\0\0"s, "bundle element size cut off at byte 16"},
        {"#bundle\0"s + std::string(8, '\0') + "\0\0\0\x08/a\0\0"s, "bad bundle element size 8 at byte 16"},
        {"#bundle\0"s + std::string(8, '\0') + "\0\0\0\x03/a\0"s, "bad bundle element size 3 at byte 16"},
        {"#bundle\0"s + std::string(8, '\0') + "\0\0\0\0"s, "bad bundle element size 0 at byte 16"},
        {"#bundle\0"s + std::string(8, '\0') + "\0\0\0\x04/a\0x"s, "string padding is not NUL at byte 23"},
        {deep, "bundles nested deeper than 16 at byte 320"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.datagram), c.error) << testing::PrintToString(c.datagram);
}
