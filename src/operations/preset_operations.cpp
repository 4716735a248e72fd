/*
 * Hands each preset call to the matching function of the project store and turns its outcome into
 * an operation result through from_store. Nothing is cached between calls.
 */
#include "operations/preset_operations.hpp"

#include "operations/store_outcome.hpp"
#include "project/preset_store.hpp"

namespace glowmere::operations {

OpResult<std::string> load_presets() { return from_store(project::load_presets_json()); }

OpResult<std::string> add_preset(const PresetFields& p) {
    // Four of these arguments are plain string views, so two in the wrong order would still
    // compile.
    return from_store(project::add_preset_entry(p.name, p.description, p.slots_json, p.color, p.sequence_json));
}

OpStatus update_preset(std::string_view id, const PresetFields& p) {
    return from_store(project::update_preset_entry(id, p.name, p.description, p.slots_json, p.color, p.sequence_json));
}

OpStatus delete_preset(std::string_view id) { return from_store(project::delete_preset_entry(id)); }

OpStatus clear_presets() { return from_store(project::clear_presets()); }

OpStatus write_presets(std::string_view presets_json) { return from_store(project::write_presets_json(presets_json)); }

}  // namespace glowmere::operations
