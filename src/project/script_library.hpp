#pragma once

// The script library store, skript_bibliothek.json in the application data
// directory: read whole, changed in memory, written back whole (atomically).

#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "project/saved_script.hpp"
#include "util/result.hpp"

namespace glowmere::project {

inline constexpr std::string_view kScriptLibraryFileName = "skript_bibliothek.json";

// The field tables the readers read with (and docs/records.md prints).
const json::RecordTable<SavedScript>& record_table(json::TypeTag<SavedScript>);
const json::RecordTable<ScriptLibrary>& record_table(json::TypeTag<ScriptLibrary>);

json::Status read_value(const json::Value& v, SavedScript& out);
json::Status read_value(const json::Value& v, ScriptLibrary& out);
void write_value(json::Writer& w, const SavedScript& script);
void write_value(json::Writer& w, const ScriptLibrary& library);

// The file's text read as a library; the error is "Bibliothek-JSON ungueltig: "
// and the reader's message.
util::Result<ScriptLibrary> parse_script_library_text(std::string_view text);

// A missing file reads as an empty library of version 1.
util::Result<ScriptLibrary> read_script_library();
util::Status write_script_library(const ScriptLibrary& library);

// Replaces the texts of the first script with this id and moves `updated_at`.
util::Status update_script_entry(std::string_view id, std::string_view name, std::string_view description,
                                 std::string_view source_code, std::string_view parameter_json);

// --- the command bodies ---

// The list `skripte` as compact JSON text (without `version`).
util::Result<std::string> load_script_library();

// Appends a new script and returns its id.
util::Result<std::string> save_script_to_library(std::string_view name, std::string_view description,
                                                 std::string_view source_code, std::string_view parameter_json);

util::Status update_script_in_library(std::string_view id, std::string_view name, std::string_view description,
                                      std::string_view source_code, std::string_view parameter_json);

// Removes every script with this id; none: "Skript mit ID '<id>' nicht gefunden" (nothing written).
util::Status delete_script_from_library(std::string_view id);

}  // namespace glowmere::project
