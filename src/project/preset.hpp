#pragma once

// Stored looks and shows: the preset collection of voreinstellungen.json.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glowmere::project {

struct Preset {
    std::string id;
    std::string name;
    std::string description;
    std::string slots_json;  // JSON text of a slot snapshot array, kept unparsed
    std::string color;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> sequence_json;  // a show's sequence, kept unparsed
    friend bool operator==(const Preset&, const Preset&) = default;
};

struct PresetCollection {
    std::uint32_t version = 2;
    std::vector<Preset> voreinstellungen;
    friend bool operator==(const PresetCollection&, const PresetCollection&) = default;
};

}  // namespace glowmere::project
