#pragma once

// An Advatek pixel controller as a discovery pass found it and the rules by
// which passes and their merge drop duplicates (the JSON form:
// discovery_records_json.hpp).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glowmere::protocol {

inline constexpr std::string_view kAdvatekMk12Generation = "Mk1/Mk2";
inline constexpr std::string_view kAdvatekMk3Generation = "Mk3";

struct AdvatekController {
    std::string ip_adresse;
    std::string mac_adresse;  // upper-case "AA:BB:CC:DD:EE:FF", or empty
    std::string modell;
    std::string firmware;
    std::string nickname;
    std::string generation;  // "Mk1/Mk2" or "Mk3"
    std::string protokoll;   // Mk1/Mk2 only: "sACN", "Art-Net" or "? (n)"
    std::uint8_t anzahl_outputs = 0;

    friend bool operator==(const AdvatekController&, const AdvatekController&) = default;
};

// "sACN" for 0, "Art-Net" for 1, else "? (n)".
std::string advatek_protocol_name(std::uint8_t code);

// Mk1/Mk2 pass: appends unless a controller with the same MAC text is there.
bool add_by_mac(std::vector<AdvatekController>& list, AdvatekController controller);

// Mk3 pass and the merge of both passes: appends unless a controller with the
// same non-empty MAC or the same address text is there (the first one wins).
bool add_by_mac_or_address(std::vector<AdvatekController>& list, AdvatekController controller);

}  // namespace glowmere::protocol
