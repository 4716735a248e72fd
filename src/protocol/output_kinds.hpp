#pragma once

// The kinds that devices, the output plan and the senders share: how a
// device is driven, what one LED takes on the wire, and where a matrix starts.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glowmere::protocol {

// The protocol kind of an output device, in declared order.
enum class OutputProtocol : std::uint8_t { ArtNet, Tpm2, Sacn };

// "ArtNet", "Tpm2", "Sacn" as log texts print them.
constexpr std::string_view output_protocol_name(OutputProtocol protocol) {
    switch (protocol) {
        case OutputProtocol::ArtNet: return "ArtNet";
        case OutputProtocol::Tpm2: return "Tpm2";
        case OutputProtocol::Sacn: return "Sacn";
    }
    return "ArtNet";
}

// The LED type of a fixture, in declared order. The channel count is how many
// DMX channels one LED of that type takes.
enum class LedType : std::uint8_t { RGB, RGBW, RGBCCT, CCT };

// The corner of a matrix where its first LED sits (German names as stored).
enum class MatrixStart : std::uint8_t { ObenLinks, ObenRechts, UntenLinks, UntenRechts };

constexpr std::size_t led_type_channel_count(LedType type) {
    switch (type) {
        case LedType::RGB: return 3;
        case LedType::RGBW: return 4;
        case LedType::RGBCCT: return 5;
        case LedType::CCT: return 2;
    }
    return 3;
}

constexpr std::string_view led_type_name(LedType type) {
    switch (type) {
        case LedType::RGB: return "RGB";
        case LedType::RGBW: return "RGBW";
        case LedType::RGBCCT: return "RGBCCT";
        case LedType::CCT: return "CCT";
    }
    return "RGB";
}

constexpr std::string_view matrix_start_name(MatrixStart start) {
    switch (start) {
        case MatrixStart::ObenLinks: return "ObenLinks";
        case MatrixStart::ObenRechts: return "ObenRechts";
        case MatrixStart::UntenLinks: return "UntenLinks";
        case MatrixStart::UntenRechts: return "UntenRechts";
    }
    return "ObenLinks";
}

}  // namespace glowmere::protocol
