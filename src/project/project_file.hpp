#pragma once

// The project document (.glowmere): its records, reader and indented writer.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "project/device.hpp"
#include "project/led_layout.hpp"
#include "project/project_sequences.hpp"

namespace glowmere::project {

struct ProjectMetadata {
    std::string name;
    std::string created_at;
    std::string saved_at;
    std::string studio_version;
    friend bool operator==(const ProjectMetadata&, const ProjectMetadata&) = default;
};

struct EffectConfiguration {
    std::optional<std::string> active_effect_id;
    std::map<std::string, json::Value> parameter;  // passed through unchanged
    std::optional<std::vector<std::string>> target_fixture_ids;
    friend bool operator==(const EffectConfiguration&, const EffectConfiguration&) = default;
};

struct UiState {
    double zoom_level = 0.05;
    double scroll_offset = 0.0;
    std::vector<std::string> selected_segment_ids;
    std::optional<std::string> selected_segment_id;  // read, never written
    friend bool operator==(const UiState&, const UiState&) = default;
};

struct AudioSettings {
    std::optional<std::string> device;
    float gain = 1.0f;
    bool agc = false;
    friend bool operator==(const AudioSettings&, const AudioSettings&) = default;
};

struct ProjectFile {
    std::uint32_t format_version = 1;
    ProjectMetadata metadata;
    std::vector<Device> devices;
    ProjectSequenceList sequences;
    std::optional<std::string> active_sequence_id;
    EffectConfiguration effect;
    UiState ui_state;
    LedLayout led_layout;
    std::vector<json::Value> voreinstellungen;  // passed through unchanged
    std::vector<json::Value> cues;              // passed through unchanged
    std::uint32_t target_fps = 60;
    AudioSettings audio_settings;
};

// The field tables the readers read with (and docs/records.md prints).
const json::RecordTable<ProjectMetadata>& record_table(json::TypeTag<ProjectMetadata>);
const json::RecordTable<EffectConfiguration>& record_table(json::TypeTag<EffectConfiguration>);
const json::RecordTable<UiState>& record_table(json::TypeTag<UiState>);
const json::RecordTable<AudioSettings>& record_table(json::TypeTag<AudioSettings>);
const json::RecordTable<ProjectFile>& record_table(json::TypeTag<ProjectFile>);

// The newest format version this program reads.
inline constexpr std::uint32_t kProjectFormatVersion = 1;

// The whole text must be one document; the error carries its position.
util::Result<ProjectFile> deserialize_project_file(std::string_view text);

// The indented document: twelve keys in declared order, none left out.
std::string serialize_project_file_pretty(const ProjectFile& project);

}  // namespace glowmere::project
