#pragma once

#include <string>
#include <vector>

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

}  // namespace glowmere::effects
