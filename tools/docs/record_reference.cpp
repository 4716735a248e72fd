#include "docs/record_reference.hpp"

#include <fmt/format.h>

#include "docs/markdown_cell.hpp"

#include "effects/effect_definition_json.hpp"
#include "effects/parameter_definition_json.hpp"
#include "effects/parameter_value_json.hpp"
#include "effects/parameter_value_parser.hpp"
#include "engine/timeline/automation_json.hpp"
#include "engine/timeline/segment_json.hpp"
#include "engine/timeline/sequence_json.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"
#include "project/cue.hpp"
#include "project/device_json.hpp"
#include "project/led_layout_json.hpp"
#include "project/preset_store.hpp"
#include "project/project_file.hpp"
#include "project/settings_json.hpp"
#include "record_examples.hpp"

namespace glowmere::docs {
namespace {

using Reader = std::function<std::string(std::string_view)>;

std::string error_text(const json::Error& error) { return error.to_string(); }
std::string error_text(const std::string& error) { return error; }

// Reads a text with a parsed-tree reader `read(const json::Value&) -> Result`.
template <class Read>
Reader tree_reader(Read read) {
    return [read](std::string_view text) -> std::string {
        auto tree = json::parse(text);
        if (!tree) return error_text(tree.error());
        auto result = read(*tree);
        if (!result) return error_text(result.error());
        return {};
    };
}

// A record read with its table, from the record its reader starts with.
template <class Rec>
RecordEntry record(std::string section, std::string note, std::string_view example) {
    const auto& table = record_table(json::type_tag<Rec>);
    return {std::move(section), table.describe(), std::move(note), std::string(example),
            tree_reader([](const json::Value& v) -> json::Status {
                const auto& t = record_table(json::type_tag<Rec>);
                Rec out = t.initial;
                return json::read_record(v, out, t);
            })};
}

RecordEntry variant(std::string section, json::VariantDescription shape, std::string note, std::string_view example,
                    Reader read) {
    return {std::move(section), std::move(shape), std::move(note), std::string(example), std::move(read)};
}

const char* const kTimeline = "Timeline";
const char* const kValues = "Parameter values";
const char* const kEffects = "Effect definitions";
const char* const kDevices = "Devices and fixtures";
const char* const kLayout = "LED layout";
const char* const kSettings = "Control settings";
const char* const kPresets = "Presets and cues";
const char* const kProject = "Project file";
const char* const kKept = "Documents kept as given";

std::vector<RecordEntry> timeline_entries() {
    return {
        record<engine::Sequence>(
            kTimeline,
            "Segments go into the sequence's `segments` (a segment names its row by `track`, a track's `index`); "
            "a key a record does not have, such as segments inside a track, is skipped without a word.\n\n"
            "`set_sequence` checks only the form: every key's presence and type as in the tables below; a refusal "
            "names the first fault and leaves the loaded sequence as it was. Nothing is checked across keys or "
            "against the effects, so these are accepted and meet the program only when the render loop draws the "
            "sequence (playing, paused, sought or previewed):\n\n"
            "- a segment whose effect cannot be made (a built-in `effect_id` the program does not have, a Lua "
            "script that does not compile) draws nothing while the others render, and in every frame in which it "
            "is active the render loop logs `Failed to instantiate segment effect: <error>`, for example "
            "`Failed to instantiate segment effect: Unbekannter Built-in-Effekt: 'nope'` (an export logs "
            "`Offline renderer: Effect instantiation for '<segment id>' failed: <error>` and still writes its "
            "file); repeated lines are cut to ten a minute, then a count of the left-out ones;\n"
            "- a segment whose `end_ms` is not after its `start_ms` is never active: it draws nothing, and nothing "
            "is logged;\n"
            "- playback never passes `duration_ms` (it stops there, or wraps with `loop_active`), so a segment, or "
            "the part of one, after `duration_ms` is never played.",
            examples::kSequence),
        record<engine::SequenceSegment>(kTimeline,
                                        "Read for its form only: what an unknown effect or an end before the start "
                                        "does is told under [`Sequence`](#sequence).",
                                        examples::kSegment),
        record<engine::SegmentTransition>(kTimeline, "", examples::kTransition),
        record<engine::Track>(kTimeline, "", examples::kTrack),
        record<engine::SequenceMarker>(kTimeline, "", examples::kMarker),
        record<engine::Soundtrack>(kTimeline, "", examples::kSoundtrack),
        record<engine::ParameterAutomation>(kTimeline, "", examples::kAutomation),
        record<engine::Keyframe>(kTimeline, "", examples::kKeyframe),
    };
}

std::vector<RecordEntry> value_entries() {
    return {
        variant(kValues, effects::describe_tagged_parameter_value(),
                "What `set_parameter` and `set_segment_parameter` take as `valueJson`; its refusals are the "
                "program's own texts, not the record reader's.",
                examples::kTaggedValue,
                tree_reader([](const json::Value& v) { return effects::parse_parameter_value(v); })),
        variant(kValues, effects::describe_parameter_value(), "A stored value: inside segments, keyframes and slots.",
                examples::kStoredValue,
                tree_reader([](const json::Value& v) { return effects::visit_parameter_value(v); })),
        record<effects::LinRgba>(kValues, "", examples::kLinRgba),
        record<effects::ColorStop>(kValues, "", examples::kColorStop),
    };
}

std::vector<RecordEntry> effect_entries() {
    return {
        record<effects::EffectDefinition>(kEffects, "", examples::kEffectDefinition),
        record<effects::EffectMetadata>(kEffects, "", examples::kMetadata),
        record<effects::AuthorInfo>(kEffects, "", examples::kAuthor),
        variant(kEffects, effects::describe_computation_model(), "", examples::kComputation,
                tree_reader([](const json::Value& v) { return effects::deserialize_computation_model(v); })),
        record<effects::EffectCapabilities>(kEffects, "", examples::kCapabilities),
        record<effects::ParameterDefinition>(kEffects, "", examples::kParameterDefinition),
        variant(kEffects, effects::describe_parameter_type(), "", examples::kParameterType,
                tree_reader([](const json::Value& v) { return effects::deserialize_parameter_type(v); })),
        record<effects::IntegerConfig>(kEffects, "", examples::kIntegerConfig),
        record<effects::FloatConfig>(kEffects, "", examples::kFloatConfig),
        record<effects::BooleanConfig>(kEffects, "", examples::kBooleanConfig),
        record<effects::ColorConfig>(kEffects, "", examples::kColorConfig),
        record<effects::ColorPaletteConfig>(kEffects, "", examples::kColorPaletteConfig),
        record<effects::ColorStopDef>(kEffects, "", examples::kColorStopDef),
        record<effects::EnumConfig>(kEffects, "", examples::kEnumConfig),
        record<effects::EnumOption>(kEffects, "", examples::kEnumOption),
        record<effects::Point2DConfig>(kEffects, "", examples::kPoint2DConfig),
        record<effects::CurveConfig>(kEffects, "", examples::kCurveConfig),
    };
}

std::vector<RecordEntry> device_entries() {
    return {
        record<project::Device>(kDevices,
                                "A changed `sacn_priority` reaches the wire at the next `apply_device_config`.",
                                examples::kDevice),
        record<project::ConnectionInfo>(kDevices, "", examples::kConnection),
        variant(kDevices, project::describe_device_status(),
                "`set_project_devices` marks every device it reads `Disconnected`.", examples::kDeviceStatus,
                tree_reader([](const json::Value& v) {
                    project::DeviceStatus status;
                    return project::read_value(v, status);
                })),
        record<project::LedFixture>(
            kDevices,
            "On an sACN device `universe` is the E1.31 universe: receivers take 1 to 63999 and ignore 0; "
            "`apply_device_config` sends such a universe anyway and logs a WARN naming the device and the universe.",
            examples::kFixture),
        record<project::FixtureGruppe>(kDevices, "", examples::kFixtureGroup),
        record<project::ExportKonfiguration>(kDevices, "", examples::kExportKonfiguration),
        record<project::ControllerPort>(kDevices, "", examples::kControllerPort),
    };
}

std::vector<RecordEntry> layout_and_settings_entries() {
    return {
        record<project::LedLayout>(kLayout, "", examples::kLedLayout),
        record<project::FixturePosition>(kLayout, "", examples::kFixturePosition),
        record<project::CanvasConfig>(kLayout, "", examples::kCanvas),
        record<project::CanvasPlatzierung>(kLayout, "", examples::kCanvasPlacement),
        record<project::ControlConfig>(kSettings, "", examples::kControlConfig),
        record<project::RestConfig>(
            kSettings, "An update without `password_hash` keeps the stored token; `control_set_rest_token` sets it.",
            examples::kRestConfig),
        record<project::OscConfig>(kSettings, "", examples::kOscConfig),
    };
}

std::vector<RecordEntry> preset_and_project_entries() {
    return {
        record<project::PresetCollection>(kPresets, "", examples::kPresetCollection),
        record<project::Preset>(kPresets, "`slots_json` and `sequence_json` hold JSON texts, kept as given.",
                                examples::kPreset),
        record<project::SlotSnapshot>(kPresets, "", examples::kSlotSnapshot),
        record<project::Cue>(kPresets, "", examples::kCue),
        variant(kPresets, project::describe_cue_action(), "", examples::kCueAction,
                tree_reader([](const json::Value& v) { return project::read_cue_action(v); })),
        record<project::ProjectFile>(
            kProject, "The sequences a project keeps are its `sequences`; the active one is `active_sequence_id`.",
            examples::kProjectFile),
        record<project::ProjectMetadata>(kProject, "", examples::kProjectMetadata),
        record<project::EffectConfiguration>(kProject, "", examples::kEffectConfiguration),
        record<project::UiState>(kProject, "", examples::kUiState),
        record<project::AudioSettings>(kProject, "", examples::kAudioSettings),
        variant(kKept, {"RecentProjectList", "any JSON document", {}},
                "Stored as given and answered back by `load_recent_projects`; the program never reads it.",
                examples::kRecentProjects, tree_reader([](const json::Value&) -> json::Status { return json::ok(); })),
    };
}

void write_record(std::string& out, const json::RecordDescription& record) {
    out += "| key | type | required | when left out |\n|---|---|---|---|\n";
    for (const auto& f : record.fields) {
        std::string key = json::code_text(f.key);
        if (!f.alias.empty()) key.append(" (also ").append(json::code_text(f.alias)).append(")");
        out += fmt::format("| {} | {} | {} | {} |\n", key, table_cell(f.type), f.required ? "yes" : "no",
                           f.required ? "" : table_cell(f.default_value));
    }
    out +=
        "\nAn object with these keys in any order; also read as an array of the values in this order, "
        "where trailing keys that are not required may be left off.\n\n";
}

void write_variant(std::string& out, const json::VariantDescription& variant) {
    out += fmt::format("Written as {}.\n\n", variant.form);
    if (variant.variants.empty()) return;
    out += "| kind | data |\n|---|---|\n";
    for (const auto& v : variant.variants) out += fmt::format("| `{}` | {} |\n", v.name, table_cell(v.data));
    out += "\n";
}

void write_entry(std::string& out, const RecordEntry& entry) {
    out += fmt::format("### `{}`\n\n", entry.name());
    if (!entry.note.empty()) out.append(entry.note).append("\n\n");
    if (const auto* record = std::get_if<json::RecordDescription>(&entry.shape)) write_record(out, *record);
    else write_variant(out, std::get<json::VariantDescription>(entry.shape));
    out += fmt::format("Example:\n\n```json\n{}\n```\n\n", entry.example);
}

void write_intro(std::string& out, const std::vector<RecordEntry>& entries) {
    out += "# Record reference\n\n";
    out +=
        "Written by `glowmere_docs` from the field tables the program's readers read with; do not edit it by hand. "
        "`make docs` writes it anew, and a test fails when it differs from the tables or when an example is "
        "refused by its reader.\n\n"
        "A *JSON text (string)* argument of a bridge command ([commands.md](commands.md)) holds one of these "
        "documents as a string. Rules every record follows:\n\n"
        "- keys are matched exactly; a key the record does not have is skipped with its value, without a word;\n"
        "- a key given twice is refused (`duplicate field`), as is a missing required key (`missing field`), "
        "one fault at a time, in text order;\n"
        "- a key that may be left out takes the value in its *when left out* column; `null` is accepted only "
        "where the type says *or null*;\n"
        "- unsigned integers are strict: `1000.0` and `1e3` are refused where a `u32` is asked for;\n"
        "- every record is also read in its array form: the values in the table's order.\n\n"
        "The records, by the document they belong to:\n\n";
    std::string section;
    for (const auto& entry : entries) {
        if (entry.section != section) {
            section = entry.section;
            out += fmt::format("{}- {}:", section == entries.front().section ? "" : "\n", section);
        } else {
            out += ",";
        }
        out.append(" ").append(json::record_link(entry.name()));
    }
    out += "\n\n";
}

}  // namespace

const std::string& RecordEntry::name() const {
    if (const auto* record = std::get_if<json::RecordDescription>(&shape)) return record->name;
    return std::get<json::VariantDescription>(shape).name;
}

std::vector<RecordEntry> program_record_entries() {
    std::vector<RecordEntry> entries;
    for (auto part : {timeline_entries(), value_entries(), effect_entries(), device_entries(),
                      layout_and_settings_entries(), preset_and_project_entries()})
        for (auto& entry : part) entries.push_back(std::move(entry));
    return entries;
}

std::string record_reference_markdown(const std::vector<RecordEntry>& entries) {
    std::string out;
    write_intro(out, entries);
    std::string section;
    for (const auto& entry : entries) {
        if (entry.section != section) {
            section = entry.section;
            out += fmt::format("## {}\n\n", section);
        }
        write_entry(out, entry);
    }
    return out;
}

}  // namespace glowmere::docs
