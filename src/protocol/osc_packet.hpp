#pragma once

// OSC 1.0 packets (decoding only): a datagram is one message (address
// pattern, type tags, arguments) or a bundle ("#bundle", a time tag and
// size-prefixed elements, which may be bundles again). Texts and blobs are
// views into the datagram: a decoded packet is valid while its bytes are.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/result.hpp"

namespace glowmere::protocol {

inline constexpr std::size_t kOscMaxBundleDepth = 16;
inline constexpr std::size_t kOscMaxArrayDepth = 16;

struct OscTimeTag {
    std::uint64_t value = 0;  // NTP form: seconds since 1900 << 32 | fraction
    friend bool operator==(const OscTimeTag&, const OscTimeTag&) = default;
};
struct OscChar {
    std::uint32_t value = 0;
    friend bool operator==(const OscChar&, const OscChar&) = default;
};
struct OscRgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const OscRgba&, const OscRgba&) = default;
};
struct OscMidi {
    std::uint8_t port = 0, status = 0, data1 = 0, data2 = 0;
    friend bool operator==(const OscMidi&, const OscMidi&) = default;
};
struct OscNil {
    friend bool operator==(OscNil, OscNil) = default;
};
struct OscInfinitum {
    friend bool operator==(OscInfinitum, OscInfinitum) = default;
};
struct OscString {  // 's'
    std::string_view text;
    friend bool operator==(const OscString&, const OscString&) = default;
};
struct OscSymbol {  // 'S'
    std::string_view text;
    friend bool operator==(const OscSymbol&, const OscSymbol&) = default;
};
struct OscBlob {
    std::span<const std::uint8_t> bytes;
    friend bool operator==(const OscBlob& a, const OscBlob& b) {
        return std::equal(a.bytes.begin(), a.bytes.end(), b.bytes.begin(), b.bytes.end());
    }
};
struct OscArray;

// One argument, by type tag: i f s S b h t d c r m T/F N I [..].
using OscArgument = std::variant<std::int32_t, float, OscString, OscSymbol, OscBlob, std::int64_t, OscTimeTag, double,
                                 OscChar, OscRgba, OscMidi, bool, OscNil, OscInfinitum, OscArray>;

struct OscArray {
    std::vector<OscArgument> items;
    friend bool operator==(const OscArray&, const OscArray&) = default;
};

struct OscMessage {
    std::string_view address;
    std::vector<OscArgument> arguments;
    friend bool operator==(const OscMessage&, const OscMessage&) = default;
};

struct OscBundle;
using OscPacket = std::variant<OscMessage, OscBundle>;

struct OscBundle {
    OscTimeTag time_tag;
    std::vector<OscPacket> elements;
    friend bool operator==(const OscBundle&, const OscBundle&) = default;
};

// Decodes one datagram. The error texts describe what is wrong and where
// ("bad OSC string at byte 12: no terminating NUL", ...).
util::Result<OscPacket> decode_osc_packet(std::span<const std::uint8_t> datagram);

}  // namespace glowmere::protocol
