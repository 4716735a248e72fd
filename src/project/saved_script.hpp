#pragma once

// The user's saved Lua scripts: the document of skript_bibliothek.json.

#include <cstdint>
#include <string>
#include <vector>

namespace glowmere::project {

struct SavedScript {
    std::string id;
    std::string name;
    std::string description;
    std::string source_code;
    std::string parameter_json;  // kept unparsed
    std::string created_at;
    std::string updated_at;
    friend bool operator==(const SavedScript&, const SavedScript&) = default;
};

struct ScriptLibrary {
    std::uint32_t version = 1;
    std::vector<SavedScript> skripte;
    friend bool operator==(const ScriptLibrary&, const ScriptLibrary&) = default;
};

}  // namespace glowmere::project
