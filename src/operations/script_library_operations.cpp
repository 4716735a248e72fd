/*
 * Forwards each script library call to the project layer's store and converts the outcome with
 * from_store, keeping nothing between calls.
 */
#include "operations/script_library_operations.hpp"

#include "operations/store_outcome.hpp"
#include "project/script_library.hpp"

namespace glowmere::operations {

OpResult<std::string> load_script_library() { return from_store(project::load_script_library()); }

OpResult<std::string> save_script_to_library(const LibraryScript& s) {
    return from_store(project::save_script_to_library(s.name, s.description, s.source_code, s.parameter_json));
}

OpStatus update_script_in_library(std::string_view id, const LibraryScript& s) {
    // The id and the four fields are passed by position and are all string views, so their order
    // must match the store function's.
    return from_store(project::update_script_in_library(id, s.name, s.description, s.source_code, s.parameter_json));
}

OpStatus delete_script_from_library(std::string_view id) { return from_store(project::delete_script_from_library(id)); }

}  // namespace glowmere::operations
