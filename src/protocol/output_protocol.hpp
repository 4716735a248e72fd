#pragma once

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

}  // namespace glowmere::protocol
