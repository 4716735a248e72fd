// Reader and indented writer of the project document.

#include "project/project_file.hpp"

#include "engine/timeline/sequence_json.hpp"
#include "json/read.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"
#include "project/device_json.hpp"
#include "project/led_layout_json.hpp"

namespace glowmere::project {

using json::field;
using json::Presence;

// Built on first use and then shared, the table ties each JSON key to the member it fills. The key
// is spelled a second time in the matching `write_value`, so a renamed or added field has to be
// changed in both places.
const json::RecordTable<ProjectMetadata>& record_table(json::TypeTag<ProjectMetadata>) {
    static const json::RecordTable<ProjectMetadata> table{"ProjectMetadata",
                                                          {
                                                              field("name", &ProjectMetadata::name),
                                                              field("created_at", &ProjectMetadata::created_at),
                                                              field("saved_at", &ProjectMetadata::saved_at),
                                                              field("studio_version", &ProjectMetadata::studio_version),
                                                          }};
    return table;
}

// No entry is mandatory here, so `{}` is a complete configuration: no active effect, no
// parameters, no target list.
const json::RecordTable<EffectConfiguration>& record_table(json::TypeTag<EffectConfiguration>) {
    static const json::RecordTable<EffectConfiguration> table{
        "EffectConfiguration",
        {
            field("active_effect_id", &EffectConfiguration::active_effect_id, Presence::Optional),
            field("parameter", &EffectConfiguration::parameter, Presence::Default),
            field("target_fixture_ids", &EffectConfiguration::target_fixture_ids, Presence::Optional),
        }};
    return table;
}

// Holds one key more than the writer emits: `selected_segment_id` is taken from a document but not
// saved again.
const json::RecordTable<UiState>& record_table(json::TypeTag<UiState>) {
    static const json::RecordTable<UiState> table{
        "UiState",
        {
            field("zoom_level", &UiState::zoom_level, Presence::Default),
            field("scroll_offset", &UiState::scroll_offset, Presence::Default),
            field("selected_segment_ids", &UiState::selected_segment_ids, Presence::Default),
            field("selected_segment_id", &UiState::selected_segment_id, Presence::Optional),
        }};
    return table;
}

const json::RecordTable<AudioSettings>& record_table(json::TypeTag<AudioSettings>) {
    static const json::RecordTable<AudioSettings> table{"AudioSettings",
                                                        {
                                                            field("device", &AudioSettings::device, Presence::Optional),
                                                            field("gain", &AudioSettings::gain, Presence::Default),
                                                            field("agc", &AudioSettings::agc, Presence::Default),
                                                        }};
    return table;
}

// Only `format_version` and `metadata` carry no presence mark; the other ten entries are marked
// Default or Optional. `sequences` names its own reader, `read_project_sequences`, the counterpart
// of `write_project_sequences` in the serializer.
const json::RecordTable<ProjectFile>& record_table(json::TypeTag<ProjectFile>) {
    static const json::RecordTable<ProjectFile> table{
        "ProjectFile",
        {
            field("format_version", &ProjectFile::format_version),
            field("metadata", &ProjectFile::metadata),
            field("devices", &ProjectFile::devices, Presence::Default),
            field("sequences", &ProjectFile::sequences, Presence::Default, read_project_sequences),
            field("active_sequence_id", &ProjectFile::active_sequence_id, Presence::Optional),
            field("effect", &ProjectFile::effect, Presence::Default),
            field("ui_state", &ProjectFile::ui_state, Presence::Default),
            field("led_layout", &ProjectFile::led_layout, Presence::Default),
            field("voreinstellungen", &ProjectFile::voreinstellungen, Presence::Default),
            field("cues", &ProjectFile::cues, Presence::Default),
            field("target_fps", &ProjectFile::target_fps, Presence::Default),
            field("audio_settings", &ProjectFile::audio_settings, Presence::Default),
        }};
    return table;
}

json::Status read_value(const json::Value& v, ProjectMetadata& out) {
    return json::read_record(v, out, record_table(json::type_tag<ProjectMetadata>));
}

// `{}` goes on to the record reader, while `[]` is refused here with the position where the array
// ends. The length of a non-empty array is left to `read_record`.
json::Status read_value(const json::Value& v, EffectConfiguration& out) {
    // The object form may leave `active_effect_id` out, the array form may not.
    if (v.is_array() && v.items().empty())
        return json::fail("invalid length 0, expected struct EffectConfiguration with 3 elements", v.end());
    return json::read_record(v, out, record_table(json::type_tag<EffectConfiguration>));
}

json::Status read_value(const json::Value& v, UiState& out) {
    return json::read_record(v, out, record_table(json::type_tag<UiState>));
}

json::Status read_value(const json::Value& v, AudioSettings& out) {
    return json::read_record(v, out, record_table(json::type_tag<AudioSettings>));
}

json::Status read_value(const json::Value& v, ProjectFile& out) {
    return json::read_record(v, out, record_table(json::type_tag<ProjectFile>));
}

// The error is flattened to text without a prefix, which the callers add. `format_version` is read
// but not compared with `kProjectFormatVersion`, so a document of version 2 succeeds here if its
// fields fit; `load_project` makes that comparison.
util::Result<ProjectFile> deserialize_project_file(std::string_view text) {
    auto project =
        json::read_text<ProjectFile>(text, [](const json::Value& v, ProjectFile& out) { return read_value(v, out); });
    if (!project) return util::Err(project.error().to_string());
    return std::move(project).value();
}

void write_value(json::Writer& w, const ProjectMetadata& m) {
    w.begin_object()
        .member("name", m.name)
        .member("created_at", m.created_at)
        .member("saved_at", m.saved_at)
        .member("studio_version", m.studio_version)
        .end_object();
}

// Writes `parameter` as a nested object by hand, because its keys are data rather than fixed
// names. The map yields them in string order, so the same parameters give the same key order
// however they were read. Without parameters the object is written empty.
void write_value(json::Writer& w, const EffectConfiguration& e) {
    w.begin_object().member("active_effect_id", e.active_effect_id).key("parameter").begin_object();
    for (const auto& [id, value] : e.parameter) w.member(id, value);  // generic values: keys sorted inside
    w.end_object().member("target_fixture_ids", e.target_fixture_ids).end_object();
}

// A document read with `selected_segment_id` set loses it when written. Two values that differ
// only in that member compare unequal yet give the same text.
void write_value(json::Writer& w, const UiState& u) {
    w.begin_object()
        .member("zoom_level", u.zoom_level)
        .member("scroll_offset", u.scroll_offset)
        .member("selected_segment_ids", u.selected_segment_ids)
        .end_object();
}

void write_value(json::Writer& w, const AudioSettings& a) {
    w.begin_object().member("device", a.device).member("gain", a.gain).member("agc", a.agc).end_object();
}

// Rebuilds the document from the struct instead of patching the input, so a top-level key that
// `ProjectFile` has no member for does not survive a read and a write. The generic values in
// `voreinstellungen` and `cues` do keep their content. The writer fills `out`, which is a complete
// document only after the last `end_object`.
std::string serialize_project_file_pretty(const ProjectFile& p) {
    std::string out;
    json::Writer w(out, json::Layout::Indented);
    w.begin_object()
        .member("format_version", p.format_version)
        .member("metadata", p.metadata)
        .member("devices", p.devices)
        .key("sequences");
    // `key` has just opened the member `sequences`, so this call must write exactly one value
    // before the next `member`.
    write_project_sequences(w, p.sequences);
    w.member("active_sequence_id", p.active_sequence_id)
        .member("effect", p.effect)
        .member("ui_state", p.ui_state)
        .member("led_layout", p.led_layout)
        .member("voreinstellungen", p.voreinstellungen)
        .member("cues", p.cues)
        .member("target_fps", p.target_fps)
        .member("audio_settings", p.audio_settings)
        .end_object();
    return out;
}

}  // namespace glowmere::project
