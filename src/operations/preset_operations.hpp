#pragma once

// The preset store, voreinstellungen.json: every call reads the whole store
// (an older-form file is converted on the way) and, when it changes
// something, writes it back whole. Failures are Refused with the store's text.

#include <optional>
#include <string>
#include <string_view>

#include "operations/operation_error.hpp"

namespace glowmere::operations {

struct PresetFields {
    std::string_view name;
    std::string_view description;
    std::string_view slots_json;
    std::string_view color;
    std::optional<std::string_view> sequence_json;  // none: the preset has no sequence
};

// The preset list as compact JSON text.
OpResult<std::string> load_presets();

// Appends a new preset and returns its id.
OpResult<std::string> add_preset(const PresetFields& preset);

// Replaces the first preset with this id; a missing sequence clears it.
OpStatus update_preset(std::string_view id, const PresetFields& preset);

// Removes every preset with this id (Refused when there is none).
OpStatus delete_preset(std::string_view id);

// Leaves an empty store.
OpStatus clear_presets();

// Replaces the whole store with `presets_json`, a collection as stored.
OpStatus write_presets(std::string_view presets_json);

}  // namespace glowmere::operations
