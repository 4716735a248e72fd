#pragma once

// The two Advatek discovery protocols, pure: the fixed requests and the
// readers of the replies. Mk1/Mk2 controllers answer a UDP broadcast on port
// 49150 with a byte-coded reply; Mk3 controllers answer a multicast request
// on port 49151 with a header and a JSON object. Replies are untrusted: a
// reader checks every length before it reads and refuses what does not fit.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/advatek_controller.hpp"

namespace glowmere::protocol {

inline constexpr std::uint16_t kAdvatekMk12Port = 49150;
inline constexpr std::uint16_t kAdvatekMk3Port = 49151;
inline constexpr std::string_view kAdvatekMk3RequestGroup = "239.255.251.1";  // controllers listen here
inline constexpr std::string_view kAdvatekMk3ReplyGroup = "239.255.251.2";    // and answer here

inline constexpr std::array<std::uint8_t, 12> kAdvatekMk12Request{'A', 'd', 'v',  'a',  't',  'e',
                                                                  'c', 'h', 0x00, 0x00, 0x01, 0x06};

inline constexpr std::array<std::uint8_t, 34> kAdvatekMk3Request{
    'D',  'i',  's',  'c',  'P',  'r',  'o',  't',   // magic
    0x12, 0x01, 0x01, 0x01,                          // request, version
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // any controller
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              //
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,              //
    0x00, 0x00};

// A Mk1/Mk2 reply (byte 10 is 2; the request itself, heard back, has 1).
// `sender_ip` stands in for an address field of 0.0.0.0.
std::optional<AdvatekController> read_advatek_mk12_reply(std::span<const std::uint8_t> datagram,
                                                         std::string_view sender_ip);

// A Mk3 reply: "DiscProt", 0x21, 2, two bytes, then one JSON object with the
// optional texts ipAddr, prodName, fwVer, nickname and mac. Bytes after the
// object's last "}" are cut off. `sender_ip` stands in for a missing ipAddr.
std::optional<AdvatekController> read_advatek_mk3_reply(std::span<const std::uint8_t> datagram,
                                                        std::string_view sender_ip);

}  // namespace glowmere::protocol
