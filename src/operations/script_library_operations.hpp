#pragma once

// The script library, skript_bibliothek.json: every call reads the whole
// store and, when it changes something, writes it back whole. Failures are
// Refused with the store's text.

#include <string>
#include <string_view>

#include "operations/operation_error.hpp"

namespace glowmere::operations {

struct LibraryScript {
    std::string_view name;
    std::string_view description;
    std::string_view source_code;
    std::string_view parameter_json;
};

// The saved scripts as compact JSON text.
OpResult<std::string> load_script_library();

// Appends a new script and returns its id.
OpResult<std::string> save_script_to_library(const LibraryScript& script);

OpStatus update_script_in_library(std::string_view id, const LibraryScript& script);

// Removes every script with this id (Refused when there is none; nothing written).
OpStatus delete_script_from_library(std::string_view id);

}  // namespace glowmere::operations
