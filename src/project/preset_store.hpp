#pragma once

// The preset store, voreinstellungen.json in the application data directory.
// Every change reads the whole file, changes it in memory and writes it back
// whole (atomically). Files of the older form (one effect per preset) are
// converted on reading and written back as version 2.

#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "project/preset.hpp"
#include "util/result.hpp"

namespace glowmere::project {

inline constexpr std::string_view kPresetsFileName = "voreinstellungen.json";

// The field tables the readers read with (and docs/records.md prints).
const json::RecordTable<Preset>& record_table(json::TypeTag<Preset>);
const json::RecordTable<PresetCollection>& record_table(json::TypeTag<PresetCollection>);

json::Status read_value(const json::Value& v, Preset& out);
json::Status read_value(const json::Value& v, PresetCollection& out);
void write_value(json::Writer& w, const Preset& preset);
void write_value(json::Writer& w, const PresetCollection& collection);

// The file text: indented, `sequence_json` written as null when absent.
std::string serialize_preset_collection(const PresetCollection& collection);

// The file's text read as a collection; one of the older form (version 1 or
// less) is converted to version 2 and marked so. The error is
// "Voreinstellungen-JSON ungueltig: " and the reader's message.
struct ParsedPresets {
    PresetCollection collection;
    bool converted = false;
};
util::Result<ParsedPresets> parse_presets_text(std::string_view text);

// A missing file reads as an empty collection of version 2 (nothing written).
util::Result<PresetCollection> read_presets_file();
util::Status write_presets_file(const PresetCollection& collection);

// Appends a new preset (random id, both time stamps now) and returns its id.
util::Result<std::string> add_preset_entry(std::string_view name, std::string_view description,
                                           std::string_view slots_json, std::string_view color,
                                           std::optional<std::string_view> sequence_json);

// Replaces the first preset with exactly this id; a missing sequence clears it.
util::Status update_preset_entry(std::string_view id, std::string_view name, std::string_view description,
                                 std::string_view slots_json, std::string_view color,
                                 std::optional<std::string_view> sequence_json);

// Removes every preset with this id; none: "Preset mit ID '<id>' nicht gefunden".
util::Status delete_preset_entry(std::string_view id);

// Writes an empty collection of version 2.
util::Status clear_presets();

// Reads `presets_json` as a collection ("Preset-JSON ungueltig: " and the
// reader's message) and writes it with the version it carries.
util::Status write_presets_json(std::string_view presets_json);

// The preset list (not the collection) as compact JSON text.
util::Result<std::string> load_presets_json();

}  // namespace glowmere::project
