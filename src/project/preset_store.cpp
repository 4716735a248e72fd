/*
 * Keeps the preset list as one JSON document that is loaded, altered and saved whole on each
 * change. The add, update and delete calls share one path: `read_presets_file` loads the text,
 * `parse_presets_text` turns it into a collection, the call edits the list in memory and
 * `write_presets_file` serializes the result. No collection is cached between calls, so the file
 * is the only shared state. Loading can itself write, because a document in the older form is
 * rewritten once it has been converted.
 */
#include "project/preset_store.hpp"

#include "json/read.hpp"
#include "json/record.hpp"
#include "project/data_files.hpp"
#include "project/file_size_limits.hpp"
#include "project/json_list_store.hpp"

namespace glowmere::project {
namespace {

using json::field;
using json::Presence;

// The older file form, read and converted only.
struct PresetV1 {
    std::string id;
    std::string name;
    std::string description;
    std::string effekt_definition_json;
    std::string parameter_json;
    std::string color;
    std::string created_at;
    std::string updated_at;
};

struct PresetCollectionV1 {
    // Read from the file but not used by the conversion, which yields version 2 whatever stands
    // here.
    std::uint32_t version = 0;
    std::vector<PresetV1> voreinstellungen;
};

json::Status read_value(const json::Value& v, PresetV1& out) {
    return json::read_record(v, "PresetV1", out,
                             {
                                 field("id", &PresetV1::id),
                                 field("name", &PresetV1::name),
                                 field("description", &PresetV1::description),
                                 field("effekt_definition_json", &PresetV1::effekt_definition_json),
                                 field("parameter_json", &PresetV1::parameter_json),
                                 field("color", &PresetV1::color),
                                 field("created_at", &PresetV1::created_at),
                                 field("updated_at", &PresetV1::updated_at),
                             });
}

json::Status read_value(const json::Value& v, PresetCollectionV1& out) {
    return json::read_record(v, "PresetCollectionV1", out,
                             {
                                 field("version", &PresetCollectionV1::version),
                                 field("voreinstellungen", &PresetCollectionV1::voreinstellungen),
                             });
}

// Picks the `read_value` overload for `T`, so the older and the current form go through the same
// text parsing and error reporting.
template <class T>
json::Result<T> read_text_as(std::string_view text) {
    return json::read_text<T>(text, [](const json::Value& v, T& out) { return read_value(v, out); });
}

// Moves the strings out of the old preset, which is spent afterwards. The texts `{"a":1}` and `{}`
// give the slots `[{"effekt_definition":{"a":1},"parameter":{},"target_fixture_ids":null}]`.
// `sequence_json` stays unset, as the older form has no such field.
Preset convert(PresetV1&& old) {
    Preset p;
    p.id = std::move(old.id);
    p.name = std::move(old.name);
    p.description = std::move(old.description);
    // One slot snapshot built around the two texts, which stay unparsed.
    p.slots_json = "[{\"effekt_definition\":" + old.effekt_definition_json + ",\"parameter\":" + old.parameter_json +
                   ",\"target_fixture_ids\":null}]";
    p.color = std::move(old.color);
    p.created_at = std::move(old.created_at);
    p.updated_at = std::move(old.updated_at);
    return p;
}

constexpr JsonListFile kPresetsFile{
    kPresetsFileName, kPresetsFileLimit,
    "Voreinstellungen konnten nicht gelesen werden: ", "Voreinstellungen konnten nicht geschrieben werden: ", "Preset"};

}  // namespace

// Built on the first call and shared by later ones. A new preset field has to be added to the
// struct, to this table and to `write_value`, since reader and writer do not share a list.
const json::RecordTable<Preset>& record_table(json::TypeTag<Preset>) {
    static const json::RecordTable<Preset> table{"Preset",
                                                 {
                                                     field("id", &Preset::id),
                                                     field("name", &Preset::name),
                                                     field("description", &Preset::description),
                                                     field("slots_json", &Preset::slots_json),
                                                     field("color", &Preset::color),
                                                     field("created_at", &Preset::created_at),
                                                     field("updated_at", &Preset::updated_at),
                                                     field("sequence_json", &Preset::sequence_json, Presence::Optional),
                                                 }};
    return table;
}

const json::RecordTable<PresetCollection>& record_table(json::TypeTag<PresetCollection>) {
    static const json::RecordTable<PresetCollection> table{
        "PresetCollection",
        {
            field("version", &PresetCollection::version),
            field("voreinstellungen", &PresetCollection::voreinstellungen),
        }};
    return table;
}

json::Status read_value(const json::Value& v, Preset& out) {
    return json::read_record(v, out, record_table(json::type_tag<Preset>));
}

json::Status read_value(const json::Value& v, PresetCollection& out) {
    return json::read_record(v, out, record_table(json::type_tag<PresetCollection>));
}

void write_value(json::Writer& w, const Preset& p) {
    w.begin_object()
        .member("id", p.id)
        .member("name", p.name)
        .member("description", p.description)
        .member("slots_json", p.slots_json)
        .member("color", p.color)
        .member("created_at", p.created_at)
        .member("updated_at", p.updated_at)
        .member("sequence_json", p.sequence_json)
        .end_object();
}

void write_value(json::Writer& w, const PresetCollection& c) {
    w.begin_object().member("version", c.version).member("voreinstellungen", c.voreinstellungen).end_object();
}

std::string serialize_preset_collection(const PresetCollection& collection) {
    return json::to_json_text(collection, json::Layout::Indented);
}

util::Result<PresetCollection> read_presets_file() {
    auto text = read_list_file(kPresetsFile);
    // A failed read is passed on, while an absent file is a success without text. Keeping the two
    // apart stops a change from taking an unreadable file for an empty list and overwriting it.
    if (!text) return util::Err(std::move(text).error());
    if (!*text) return PresetCollection{2, {}};

    auto parsed = parse_presets_text(**text);
    if (!parsed) return util::Err(std::move(parsed).error());
    // A failed rewrite is not reported: the file keeps its older form and is
    // converted again on the next read.
    if (parsed->converted) (void)write_presets_file(parsed->collection);
    // Moved out only after the rewrite above, which still needs the collection.
    return std::move(parsed->collection);
}

util::Result<ParsedPresets> parse_presets_text(std::string_view text) {
    auto current = read_text_as<PresetCollection>(text);
    // A successful reading is not enough: a version 1 document with an empty list also fits the
    // current form and still has to be converted. Version 2 and higher keep their number.
    if (current && current->version > 1) return ParsedPresets{std::move(current).value(), false};

    // Reached when the text does not fit the current form or carries version 0 or 1. If this
    // reading fails too, its message is the one reported, not that of the first attempt.
    auto old = read_text_as<PresetCollectionV1>(text);
    if (!old) return util::Err("Voreinstellungen-JSON ungueltig: " + old.error().to_string());
    PresetCollection converted{2, {}};
    converted.voreinstellungen.reserve(old->voreinstellungen.size());
    for (auto& preset : old->voreinstellungen) converted.voreinstellungen.push_back(convert(std::move(preset)));
    return ParsedPresets{std::move(converted), true};
}

util::Status write_presets_file(const PresetCollection& collection) {
    return write_list_file(kPresetsFile, serialize_preset_collection(collection));
}

util::Result<std::string> add_preset_entry(std::string_view name, std::string_view description,
                                           std::string_view slots_json, std::string_view color,
                                           std::optional<std::string_view> sequence_json) {
    auto collection = read_presets_file();
    if (!collection) return util::Err(std::move(collection).error());
    Preset preset;
    stamp_new_entry(preset);
    preset.name = name;
    preset.description = description;
    preset.slots_json = slots_json;
    preset.color = color;
    if (sequence_json) preset.sequence_json = std::string(*sequence_json);
    // Copied before the preset is moved into the list. It is returned only once the file has been
    // written, so the caller gets no id for an unsaved preset.
    std::string id = preset.id;
    collection->voreinstellungen.push_back(std::move(preset));
    if (auto written = write_presets_file(*collection); !written) return util::Err(std::move(written).error());
    return id;
}

util::Status update_preset_entry(std::string_view id, std::string_view name, std::string_view description,
                                 std::string_view slots_json, std::string_view color,
                                 std::optional<std::string_view> sequence_json) {
    auto collection = read_presets_file();
    if (!collection) return util::Err(std::move(collection).error());
    // Points into the collection's own vector, so the list must not grow or shrink before the last
    // use of `preset`.
    Preset* preset = find_entry(collection->voreinstellungen, id);
    if (preset == nullptr) return util::Err(entry_not_found(kPresetsFile, id));
    preset->name = name;
    preset->description = description;
    preset->slots_json = slots_json;
    preset->color = color;
    // Assigned in both cases, because skipping the assignment when no sequence is passed would
    // leave the previous one in place.
    preset->sequence_json = sequence_json ? std::optional<std::string>(std::string(*sequence_json)) : std::nullopt;
    stamp_updated_entry(*preset);
    return write_presets_file(*collection);
}

util::Status delete_preset_entry(std::string_view id) {
    auto collection = read_presets_file();
    if (!collection) return util::Err(std::move(collection).error());
    // Zero erased entries count as an error, and the unchanged list is not written.
    if (erase_entries(collection->voreinstellungen, id) == 0) return util::Err(entry_not_found(kPresetsFile, id));
    return write_presets_file(*collection);
}

// Does not read first, so it also works when the stored file cannot be parsed.
util::Status clear_presets() { return write_presets_file(PresetCollection{2, {}}); }

util::Status write_presets_json(std::string_view presets_json) {
    // Accepts the current form only, with no fallback to the older one. The result replaces the
    // stored collection without merging, and text that fails to read leaves the file alone.
    auto collection = read_text_as<PresetCollection>(presets_json);
    if (!collection) return util::Err("Preset-JSON ungueltig: " + collection.error().to_string());
    return write_presets_file(*collection);
}

// Goes through `read_presets_file`, so asking for the list can also convert and rewrite an older
// file. A missing file gives `[]`.
util::Result<std::string> load_presets_json() {
    auto collection = read_presets_file();
    if (!collection) return util::Err(std::move(collection).error());
    return json::to_json_text(collection->voreinstellungen, json::Layout::Compact);
}

}  // namespace glowmere::project
