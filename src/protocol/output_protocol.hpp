#pragma once

// The protocols an output device speaks and the one table of their names:
// the device records read and write the stored name, the bridge's
// UDP-protocol device commands accept the names marked for them, and the
// render loop's statistics line counts each protocol's routes under its label.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace glowmere::protocol {

// The protocol kind of an output device, in declared order (the table's).
enum class OutputProtocol : std::uint8_t { ArtNet, Tpm2, Sacn };

struct OutputProtocolNames {
    OutputProtocol protocol;
    std::string_view name;               // stored and logged: "ArtNet"
    bool udp_protocol_choice;            // add_udp_protocol_device / update_udp_protocol_device take the name
    bool sends_universes;                // its routes are DMX universes: counted first in the statistics line
    std::string_view route_count_label;  // "artnet_uni=<routes>" in the statistics line
};

inline constexpr std::array<OutputProtocolNames, 3> kOutputProtocols = {{
    {OutputProtocol::ArtNet, "ArtNet", false, true, "artnet_uni"},
    {OutputProtocol::Tpm2, "Tpm2", true, false, "udp"},
    {OutputProtocol::Sacn, "Sacn", true, true, "sacn_uni"},
}};

inline constexpr std::size_t kOutputProtocolCount = kOutputProtocols.size();

static_assert(
    [] {
        for (std::size_t i = 0; i < kOutputProtocolCount; ++i)
            if (static_cast<std::size_t>(kOutputProtocols[i].protocol) != i) return false;
        return true;
    }(),
    "one row per protocol, in the enumeration's order");

constexpr std::size_t output_protocol_index(OutputProtocol protocol) { return static_cast<std::size_t>(protocol); }

constexpr const OutputProtocolNames& output_protocol_names(OutputProtocol protocol) {
    return kOutputProtocols[output_protocol_index(protocol)];
}

// "ArtNet", "Tpm2", "Sacn" as the records store and the logs print them.
constexpr std::string_view output_protocol_name(OutputProtocol protocol) {
    return output_protocol_names(protocol).name;
}

// The stored names in declared order, as the record reader matches them.
inline constexpr std::array<std::string_view, kOutputProtocolCount> kOutputProtocolNames = [] {
    std::array<std::string_view, kOutputProtocolCount> names{};
    for (std::size_t i = 0; i < kOutputProtocolCount; ++i) names[i] = kOutputProtocols[i].name;
    return names;
}();

// The protocol a UDP-protocol device command names: exactly one of the marked names.
constexpr std::optional<OutputProtocol> udp_protocol_choice(std::string_view name) {
    for (const auto& row : kOutputProtocols)
        if (row.udp_protocol_choice && row.name == name) return row.protocol;
    return std::nullopt;
}

}  // namespace glowmere::protocol
