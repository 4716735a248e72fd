/*
 * Decodes the replies of the two discovery protocols into AdvatekController records. Each reader
 * first checks length, magic and reply bytes, then takes the fields out: the Mk1/Mk2 reader steps
 * over two texts of variable length to the fields behind them, the Mk3 reader cuts out a JSON
 * object and maps its members. A datagram that fails a check yields nullopt, and no state outlives
 * a call apart from the JSON field table.
 */
#include "protocol/advatek_packet.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "json/record.hpp"
#include "protocol/artnet_node.hpp"
#include "util/utf8.hpp"

namespace glowmere::protocol {
namespace {

constexpr std::string_view kMk12Magic = "Advatech";
constexpr std::string_view kMk3Magic = "DiscProt";
constexpr std::size_t kMk3JsonStart = 12;

bool starts_with(std::span<const std::uint8_t> d, std::string_view magic) {
    return d.size() >= magic.size() && std::equal(magic.begin(), magic.end(), d.begin(), [](char m, std::uint8_t b) {
               return static_cast<std::uint8_t>(m) == b;
           });
}

// Model and firmware texts: lossy UTF-8, trailing NULs dropped, then trimmed.
std::string field_text(std::span<const std::uint8_t> bytes) {
    std::string text = util::utf8_lossy(bytes);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return std::string(util::trim_unicode_whitespace(text));
}

// Each member is optional, so a reply that leaves some out still parses and the reader chooses the
// substitute.
struct AdarReplyJson {
    std::optional<std::string> ipAddr;
    std::optional<std::string> prodName;
    std::optional<std::string> fwVer;
    std::optional<std::string> nickname;
    std::optional<std::string> mac;
};

// Built once: every discovery reply is read with the same table.
json::Status read_value(const json::Value& v, AdarReplyJson& out) {
    static const json::RecordTable<AdarReplyJson> table{
        "AdarReplyJson",
        {json::field("ipAddr", &AdarReplyJson::ipAddr, json::Presence::Optional),
         json::field("prodName", &AdarReplyJson::prodName, json::Presence::Optional),
         json::field("fwVer", &AdarReplyJson::fwVer, json::Presence::Optional),
         json::field("nickname", &AdarReplyJson::nickname, json::Presence::Optional),
         json::field("mac", &AdarReplyJson::mac, json::Presence::Optional)}};
    return json::read_record(v, out, table);
}

std::string ascii_upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

std::optional<AdvatekController> read_advatek_mk12_reply(std::span<const std::uint8_t> d, std::string_view sender_ip) {
    if (d.size() < 13 || !starts_with(d, kMk12Magic) || d[10] != 2) return std::nullopt;
    // Lengths come from the datagram; each field is checked to lie inside it.
    if (d.size() < 20) return std::nullopt;
    const std::size_t m = d[19];
    // The firmware length byte follows the model text after four more bytes, at 20 + m + 4; with m
    // = 4 that is 28.
    const std::size_t firmware_length_at = 24 + m;
    if (d.size() <= firmware_length_at) return std::nullopt;
    const std::size_t n = d[firmware_length_at];
    // First byte after the firmware text; the fields behind it are counted from here. With m = 4
    // and n = 3, e is 32, so the datagram needs 56 bytes and the last one read is byte 55, the
    // output count.
    const std::size_t e = 25 + m + n;
    if (d.size() < e + 24) return std::nullopt;

    AdvatekController c;
    std::array<std::uint8_t, 6> mac{};
    std::copy_n(d.begin() + 13, 6, mac.begin());
    c.mac_adresse = mac_text(mac);
    c.modell = field_text(d.subspan(20, m));
    c.firmware = field_text(d.subspan(25 + m, n));
    const auto ip = d.subspan(e + 1, 4);
    if (ip[0] == 0 && ip[1] == 0 && ip[2] == 0 && ip[3] == 0) c.ip_adresse = std::string(sender_ip);
    else c.ip_adresse = fmt::format("{}.{}.{}.{}", ip[0], ip[1], ip[2], ip[3]);
    c.generation = std::string(kAdvatekMk12Generation);
    c.protokoll = advatek_protocol_name(d[e + 18]);
    c.anzahl_outputs = d[e + 23];
    return c;
}

std::optional<AdvatekController> read_advatek_mk3_reply(std::span<const std::uint8_t> d, std::string_view sender_ip) {
    if (d.size() < 13 || !starts_with(d, kMk3Magic) || d[8] != 0x21 || d[9] != 2) return std::nullopt;
    // The object ends at the last "}" after the header; bytes 10 and 11 are
    // not part of the text even when one of them is a "}".
    const auto body = d.subspan(kMk3JsonStart);
    const auto last_brace = std::find(body.rbegin(), body.rend(), std::uint8_t{'}'});
    // Searching backwards gives the distance from the body's start to just past the last brace: in
    // a nine-byte body with that brace at index 6, rend() - last_brace is 7. Without a brace the
    // whole body goes to the JSON reader.
    const std::size_t length =
        last_brace == body.rend() ? body.size() : static_cast<std::size_t>(body.rend() - last_brace);
    const std::string_view text(reinterpret_cast<const char*>(body.data()), length);
    auto reply = json::read_text<AdarReplyJson>(text);
    if (!reply) return std::nullopt;

    AdvatekController c;
    c.ip_adresse = reply->ipAddr ? *reply->ipAddr : std::string(sender_ip);
    // Upper case matters because duplicates are found by comparing MAC texts, and the Mk1/Mk2
    // reader formats its own in upper case.
    c.mac_adresse = ascii_upper(reply->mac.value_or(""));
    c.modell = reply->prodName.value_or("");
    c.firmware = reply->fwVer.value_or("");
    c.nickname = reply->nickname.value_or("");
    c.generation = std::string(kAdvatekMk3Generation);
    return c;
}

}  // namespace glowmere::protocol
