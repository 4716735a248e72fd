#pragma once

// Cues and slot snapshots: a cue recalls a look (live effect slots) or a show
// (a whole timeline). The back end only reads these records.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "effects/effect_definition.hpp"
#include "effects/parameter_value.hpp"
#include "json/record.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "project/project_sequences.hpp"
#include "util/result.hpp"

namespace glowmere::project {

// One live effect slot frozen for recall.
struct SlotSnapshot {
    effects::EffectDefinition effect_definition;
    effects::ParameterMap parameter;
    std::optional<std::vector<std::string>> target_fixture_ids;  // none and empty stay distinct
};

struct CueAction {
    enum class Kind { Look, Show };
    Kind kind = Kind::Look;
    std::vector<SlotSnapshot> slots;  // Look
    ProjectSequence sequence;         // Show: the sequence as read (see project_sequences.hpp)
};

struct Cue {
    std::string number;
    std::string label;
    CueAction action;
};

// The field tables the readers read with (and docs/records.md prints).
const json::RecordTable<SlotSnapshot>& record_table(json::TypeTag<SlotSnapshot>);
const json::RecordTable<Cue>& record_table(json::TypeTag<Cue>);

// A cue's action: {"kind": "look", "slots": […]} or {"kind": "show", "sequence": {…}}.
json::VariantDescription describe_cue_action();
std::string json_type_text(json::TypeTag<CueAction>);

json::Status read_value(const json::Value& v, SlotSnapshot& out);
json::Status read_value(const json::Value& v, CueAction& out);
json::Status read_value(const json::Value& v, Cue& out);

json::Result<std::vector<SlotSnapshot>> read_slot_snapshot_list(const json::Value& value);
json::Result<CueAction> read_cue_action(const json::Value& value);

// Whole texts (the reader behind `set_cues`; a preset's `slots_json`); the
// error is the reader's message with its position.
util::Result<std::vector<Cue>> deserialize_cue_list(std::string_view text);
util::Result<std::vector<SlotSnapshot>> deserialize_slot_snapshot_list(std::string_view text);

}  // namespace glowmere::project
