/*
 * Compares the two discovery requests with written-out bytes and feeds hand-built datagrams to the
 * two reply readers. For Mk1/Mk2, mk12_reply lays out one good 58-byte reply, and the tests change
 * single bytes or cut it short. For Mk3, mk3_reply puts a fixed 12-byte header in front of a JSON
 * text. Both readers also take the sender's address as text and return an optional
 * AdvatekController, which is empty when the datagram is refused. The tests share no state, so a
 * changed datagram in one cannot affect another.
 */
#include "protocol/advatek_packet.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glowmere::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The view ends before the literal's closing zero, so "Advatech" gives exactly 8 bytes.
Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Byte by byte: g++ 12 takes a range insert at the end of a short vector for
// an overflow.
template <class Range>
void append(Bytes& d, const Range& bytes) {
    // The cast keeps the bit pattern where char is signed: '\xFF' arrives as byte 0xFF.
    for (auto b : bytes) d.push_back(static_cast<std::uint8_t>(b));
}
// A braced list cannot be deduced as Range, so calls such as append(d, {0x00, 0x08}) need this
// overload.
void append(Bytes& d, std::initializer_list<std::uint8_t> bytes) {
    for (auto b : bytes) d.push_back(b);
}

// Whole vectors are compared, so the lengths (12 and 34 bytes) are checked along with the
// contents.
TEST(AdvatekRequests, BytesAsWrittenDown) {
    const Bytes mk12{0x41, 0x64, 0x76, 0x61, 0x74, 0x65, 0x63, 0x68, 0x00, 0x00, 0x01, 0x06};
    EXPECT_EQ(Bytes(kAdvatekMk12Request.begin(), kAdvatekMk12Request.end()), mk12);
    const Bytes mk3{0x44, 0x69, 0x73, 0x63, 0x50, 0x72, 0x6F, 0x74,  // "DiscProt"
                    0x12, 0x01, 0x01, 0x01,                          //
                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 8 × FF
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // 6 × 00
                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,              // 6 × FF
                    0x00, 0x00};
    EXPECT_EQ(Bytes(kAdvatekMk3Request.begin(), kAdvatekMk3Request.end()), mk3);
}

// A Mk1/Mk2 reply laid out field by field: model "X1\0" (m = 3), firmware
// "v8.1.2" (n = 6), so e = 34 and the reply has e + 24 = 58 bytes.
Bytes mk12_reply(std::array<std::uint8_t, 4> ip = {0, 0, 0, 0}, std::uint8_t protocol = 1, std::uint8_t outputs = 16) {
    Bytes d = text_bytes("Advatech");                                                // 0..7
    append(d, {0x00, 0x08});                                                         // 8..9
    d.push_back(2);                                                                  // 10: reply
    append(d, {0x00, 0x00});                                                         // 11..12
    append(d, {0x00, 0x1A, 0xB6, 0x02, 0xC3, 0x4F});                                 // 13..18 MAC
    // The length counts the closing zero of the model, so the bytes after the model start at 20 +
    // 3 = 23.
    d.push_back(3);                                                                  // 19: m
    append(d, {'X', '1', 0});                                                        // 20..22 model
    append(d, {0x01, 0x02, 0x03, 0x04});                                             // 23..26 not read
    // The place of this byte depends on m: 20 + m + 4 = 27. The firmware follows it, which gives e
    // = 28 + n = 34. Changing the length of either text moves the fields behind it.
    d.push_back(6);                                                                  // 27: n
    for (char c : std::string("v8.1.2")) d.push_back(static_cast<std::uint8_t>(c));  // 28..33
    d.push_back(0xEE);                                                               // 34 (e) not read
    append(d, ip);                                                                   // 35..38
    d.insert(d.end(), 13, 0xCC);                                                     // 39..51 not read
    d.push_back(protocol);                                                           // 52 (e + 18)
    append(d, {0xDD, 0xDD, 0xDD, 0xDD});                                             // 53..56
    d.push_back(outputs);                                                            // 57 (e + 23)
    // Catches an edit that shifts the layout; the offsets used by the tests (10, 19, 20 to 22, 27)
    // hold only for this arrangement.
    EXPECT_EQ(d.size(), 58u);
    return d;
}

TEST(AdvatekMk12Reply, WorkedExample) {
    auto c = read_advatek_mk12_reply(mk12_reply(), "192.168.1.60");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->ip_adresse, "192.168.1.60");
    EXPECT_EQ(c->mac_adresse, "00:1A:B6:02:C3:4F");
    EXPECT_EQ(c->modell, "X1");
    EXPECT_EQ(c->firmware, "v8.1.2");
    EXPECT_EQ(c->nickname, "");
    EXPECT_EQ(c->generation, "Mk1/Mk2");
    EXPECT_EQ(c->protokoll, "Art-Net");
    EXPECT_EQ(c->anzahl_outputs, 16);
}

// A non-zero address field wins over the sender's address. Protocol numbers other than 0 and 1
// appear as "? (n)" with the unsigned value, so 255 does not turn into -1.
TEST(AdvatekMk12Reply, AddressFieldAndProtocolNames) {
    EXPECT_EQ(read_advatek_mk12_reply(mk12_reply({10, 0, 0, 20}), "192.168.1.60")->ip_adresse, "10.0.0.20");
    EXPECT_EQ(read_advatek_mk12_reply(mk12_reply({0, 0, 0, 0}, 0), "s")->protokoll, "sACN");
    EXPECT_EQ(read_advatek_mk12_reply(mk12_reply({0, 0, 0, 0}, 7), "s")->protokoll, "? (7)");
    EXPECT_EQ(read_advatek_mk12_reply(mk12_reply({0, 0, 0, 0}, 255), "s")->protokoll, "? (255)");
}

// The model bytes 20 FF 00 keep their length of 3. The blank and the zero disappear, and the lone
// FF becomes U+FFFD, which is EF BF BD in UTF-8.
TEST(AdvatekMk12Reply, TextsTrimmedAndDecodedLossily) {
    Bytes d = mk12_reply();
    d[20] = ' ';
    d[21] = 0xFF;  // not UTF-8
    d[22] = 0;
    auto c = read_advatek_mk12_reply(d, "s");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->modell, "\xEF\xBF\xBD");
}

TEST(AdvatekMk12Reply, RefusesShortForeignAndEchoedDatagrams) {
    const Bytes good = mk12_reply();
    // The cuts fall around the field borders: 19 ends before the model length, 20 has that length
    // but no model, 27 lacks the firmware length, 28 has it but no firmware, and 57 misses just
    // the output count.
    for (std::size_t length : {0, 12, 13, 19, 20, 27, 28, 57}) {
        EXPECT_FALSE(read_advatek_mk12_reply(Bytes(good.begin(), good.begin() + static_cast<long>(length)), "s"))
            << length;
    }
    // The full 58 bytes pass, and so do 100 extra bytes behind them: the size is a minimum, not an
    // exact match.
    EXPECT_TRUE(read_advatek_mk12_reply(good, "s"));
    Bytes longer = good;
    longer.insert(longer.end(), 100, 0x55);
    EXPECT_TRUE(read_advatek_mk12_reply(longer, "s"));

    Bytes echoed = good;
    // Only the kind byte differs from the good reply. The real request below is 12 bytes long and
    // could be refused for its length alone, so this case is the one that shows the kind is
    // checked.
    echoed[10] = 1;  // our own request, heard back
    EXPECT_FALSE(read_advatek_mk12_reply(echoed, "s"));
    EXPECT_FALSE(read_advatek_mk12_reply(Bytes(kAdvatekMk12Request.begin(), kAdvatekMk12Request.end()), "s"));
    Bytes foreign = good;
    foreign[0] = 'a';
    EXPECT_FALSE(read_advatek_mk12_reply(foreign, "s"));

    // Lengths that point far past the end.
    Bytes huge_model = good;
    // With m = 255 the firmware length would lie at 20 + 255 + 4 = 279, far beyond the 58 bytes
    // present.
    huge_model[19] = 255;
    EXPECT_FALSE(read_advatek_mk12_reply(huge_model, "s"));
    Bytes huge_firmware = good;
    // With n = 255, e becomes 283 and the output count would lie at 306.
    huge_firmware[27] = 255;
    EXPECT_FALSE(read_advatek_mk12_reply(huge_firmware, "s"));
}

// Byte 8 is the reply kind and byte 9 the version; both are checked. The JSON text starts at
// offset 12.
Bytes mk3_reply(std::string_view json) {
    Bytes d{'D', 'i', 's', 'c', 'P', 'r', 'o', 't', 0x21, 0x02, 0x00, 0x00};
    append(d, json);
    return d;
}

// Without ipAddr the sender's address is used. The MAC is turned to upper case, absent texts stay
// empty, and the output count stays 0.
TEST(AdvatekMk3Reply, JsonWithoutAddress) {
    auto c =
        read_advatek_mk3_reply(mk3_reply(R"({"prodName":"PixLite A4-S Mk3","mac":"aa:bb:cc:dd:ee:ff"})"), "10.0.0.20");
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (AdvatekController{"10.0.0.20", "AA:BB:CC:DD:EE:FF", "PixLite A4-S Mk3", "", "", "Mk3", "", 0}));
}

// The key "extra" is not known to the reader, so neither its nested value nor its second
// appearance matters. A repeated known key such as "mac" is refused in RefusedReplies.
TEST(AdvatekMk3Reply, AllKeysTrailingBytesAndUnknownKeys) {
    auto c = read_advatek_mk3_reply(
        mk3_reply(" \n{\"ipAddr\":\"10.0.0.21\",\"prodName\":\"P\",\"fwVer\":\"2.1\",\"nickname\":\"Left\","
                  "\"mac\":\"00:11:22:aa:bb:cc\",\"extra\":{\"x\":[1,2]},\"extra\":null}\0\0garbage"),
        "10.0.0.99");
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (AdvatekController{"10.0.0.21", "00:11:22:AA:BB:CC", "P", "2.1", "Left", "Mk3", "", 0}));
    // null counts as absent; an empty ipAddr is kept as it is.
    auto n = read_advatek_mk3_reply(mk3_reply(R"({"ipAddr":"","mac":null,"nickname":null})"), "10.0.0.99");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->ip_adresse, "");
    EXPECT_EQ(n->mac_adresse, "");
}

TEST(AdvatekMk3Reply, RefusedReplies) {
    struct Case {
        const char* name;
        Bytes datagram;
    };
    // "{}" is the smallest text the reader accepts, as the last check of this test shows, so the
    // changed header byte alone explains the refusal.
    Bytes wrong_kind = mk3_reply("{}");
    wrong_kind[8] = 0x12;  // the request's kind
    Bytes wrong_version = mk3_reply("{}");
    wrong_version[9] = 1;
    const std::vector<Case> cases = {
        {"12 bytes", mk3_reply("")},
        {"request", Bytes(kAdvatekMk3Request.begin(), kAdvatekMk3Request.end())},
        {"kind", wrong_kind},
        {"version", wrong_version},
        {"not JSON", mk3_reply("hello}")},
        {"no closing brace", mk3_reply(R"({"prodName":"P")")},
        {"duplicate key", mk3_reply(R"({"mac":"a","mac":"b"})")},
        {"number value", mk3_reply(R"({"ipAddr":5})")},
        {"invalid UTF-8 in a text", mk3_reply("{\"nickname\":\"\xFF\"}")},
    };
    for (const auto& c : cases) EXPECT_FALSE(read_advatek_mk3_reply(c.datagram, "s")) << c.name;
    // The counterpart to the refusals: the same header and an empty object are enough, since no
    // key is required.
    EXPECT_TRUE(read_advatek_mk3_reply(mk3_reply("{}"), "s"));
}

TEST(AdvatekMk3Reply, BraceInTheUnreadHeaderBytesIsNotPartOfTheText) {
    Bytes d = mk3_reply("");
    d[10] = '}';
    d[11] = '}';
    // The blank lifts the datagram above the refused 12-byte size. A search for the closing brace
    // that began at the start of the datagram would stop at byte 11, before the JSON text begins
    // at 12.
    d.push_back(' ');  // 13 bytes; the only braces lie before the JSON text
    EXPECT_FALSE(read_advatek_mk3_reply(d, "s"));
    Bytes ok = mk3_reply("{}");
    // A brace in the header does no harm when the text itself is complete.
    ok[10] = '}';
    EXPECT_TRUE(read_advatek_mk3_reply(ok, "s"));
}

}  // namespace
}  // namespace glowmere::protocol
