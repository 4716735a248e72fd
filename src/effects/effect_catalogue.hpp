#pragma once

#include <string>
#include <vector>

#include "json/writer.hpp"

namespace glowmere::effects {

// One entry of the list of built-in effects shown to users and assistants.
// Its texts are for display and mostly differ from the effect's own.
struct EffectCatalogEntry {
    std::string id;
    std::string name;
    std::string beschreibung;
    friend bool operator==(const EffectCatalogEntry&, const EffectCatalogEntry&) = default;
};

// The 22 entries in catalogue order (not the registration order), built
// afresh on each call.
std::vector<EffectCatalogEntry> builtin_effect_catalogue();

// JSON form of one entry: {"id", "name", "beschreibung"} in this order.
void write_value(json::Writer& w, const EffectCatalogEntry& entry);

// The whole catalogue as a JSON array: compact for `list_effects` results,
// indented for assistants.
std::string builtin_effect_catalogue_json(json::Layout layout);

}  // namespace glowmere::effects
