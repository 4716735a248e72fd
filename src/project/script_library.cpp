/*
 * Each change to the script library is a full cycle: read the file into a ScriptLibrary, alter its
 * vector in memory, write the whole document back. Two cycles must not overlap, since the later
 * write would replace the earlier one's change. Reading is driven by the record tables, while the
 * write_value overloads spell out the same keys by hand, so a new field has to be added in both
 * places.
 */
#include "project/script_library.hpp"

#include "json/read.hpp"
#include "json/record.hpp"
#include "project/data_files.hpp"
#include "project/file_size_limits.hpp"
#include "project/json_list_store.hpp"

namespace glowmere::project {
namespace {

using json::field;

// The last text is the noun of the not-found message that update and delete build with
// entry_not_found.
constexpr JsonListFile kLibraryFile{
    kScriptLibraryFileName, kScriptLibraryFileLimit,
    "Bibliothek konnte nicht gelesen werden: ", "Bibliothek konnte nicht geschrieben werden: ", "Skript"};

}  // namespace

const json::RecordTable<SavedScript>& record_table(json::TypeTag<SavedScript>) {
    // A function-local static is built once, on the first call, even if several threads arrive
    // together, so the returned reference stays valid for later callers.
    static const json::RecordTable<SavedScript> table{"SavedScript",
                                                      {
                                                          field("id", &SavedScript::id),
                                                          field("name", &SavedScript::name),
                                                          field("description", &SavedScript::description),
                                                          field("source_code", &SavedScript::source_code),
                                                          field("parameter_json", &SavedScript::parameter_json),
                                                          field("created_at", &SavedScript::created_at),
                                                          field("updated_at", &SavedScript::updated_at),
                                                      }};
    return table;
}

const json::RecordTable<ScriptLibrary>& record_table(json::TypeTag<ScriptLibrary>) {
    static const json::RecordTable<ScriptLibrary> table{
        "ScriptLibrary", {field("version", &ScriptLibrary::version), field("skripte", &ScriptLibrary::skripte)}};
    return table;
}

json::Status read_value(const json::Value& v, SavedScript& out) {
    return json::read_record(v, out, record_table(json::type_tag<SavedScript>));
}

json::Status read_value(const json::Value& v, ScriptLibrary& out) {
    return json::read_record(v, out, record_table(json::type_tag<ScriptLibrary>));
}

// These keys must match the ones in the SavedScript table, or a saved script would not read back
// into the same fields.
void write_value(json::Writer& w, const SavedScript& s) {
    w.begin_object()
        .member("id", s.id)
        .member("name", s.name)
        .member("description", s.description)
        .member("source_code", s.source_code)
        .member("parameter_json", s.parameter_json)
        .member("created_at", s.created_at)
        .member("updated_at", s.updated_at)
        .end_object();
}

void write_value(json::Writer& w, const ScriptLibrary& l) {
    w.begin_object().member("version", l.version).member("skripte", l.skripte).end_object();
}

util::Result<ScriptLibrary> read_script_library() {
    auto text = read_list_file(kLibraryFile);
    if (!text) return util::Err(std::move(text).error());
    // `text` has two levels: the outer one carries a read error, the inner one is empty when there
    // is no file. That is why the text below takes two dereferences.
    if (!*text) return ScriptLibrary{1, {}};
    return parse_script_library_text(**text);
}

util::Result<ScriptLibrary> parse_script_library_text(std::string_view text) {
    // The lambda picks the ScriptLibrary overload; the bare name `read_value` stands for several
    // functions and could not be passed as an argument.
    auto library = json::read_text<ScriptLibrary>(
        text, [](const json::Value& v, ScriptLibrary& out) { return read_value(v, out); });
    if (!library) return util::Err("Bibliothek-JSON ungueltig: " + library.error().to_string());
    return std::move(library).value();
}

util::Status write_script_library(const ScriptLibrary& library) {
    // `version` is written back as the library holds it; a save does not raise it.
    return write_list_file(kLibraryFile, json::to_json_text(library, json::Layout::Indented));
}

util::Status update_script_entry(std::string_view id, std::string_view name, std::string_view description,
                                 std::string_view source_code, std::string_view parameter_json) {
    auto library = read_script_library();
    if (!library) return util::Err(std::move(library).error());
    // Points into the library's own vector, so the assignments below change the library that is
    // written at the end. The vector must not grow or shrink in between, or the pointer would
    // dangle.
    SavedScript* script = find_entry(library->skripte, id);
    if (script == nullptr) return util::Err(entry_not_found(kLibraryFile, id));
    // All four texts are overwritten as given, an empty one included, so a caller changing just
    // the name must pass the other three again.
    script->name = name;
    script->description = description;
    script->source_code = source_code;
    script->parameter_json = parameter_json;
    stamp_updated_entry(*script);
    return write_script_library(*library);
}

util::Result<std::string> load_script_library() {
    auto library = read_script_library();
    if (!library) return util::Err(std::move(library).error());
    // Only the vector is serialized, so a missing file comes out as "[]".
    return json::to_json_text(library->skripte, json::Layout::Compact);
}

util::Result<std::string> save_script_to_library(std::string_view name, std::string_view description,
                                                 std::string_view source_code, std::string_view parameter_json) {
    auto library = read_script_library();
    if (!library) return util::Err(std::move(library).error());
    SavedScript script;
    // Gives the script its id, so it has to run before the id is copied below.
    stamp_new_entry(script);
    script.name = name;
    script.description = description;
    script.source_code = source_code;
    script.parameter_json = parameter_json;
    // Copied before the script is moved into the vector, since its strings can't be relied on
    // after the move.
    std::string id = script.id;
    library->skripte.push_back(std::move(script));
    // The id is returned only after the file is written; on an error the caller gets no id for a
    // script that was not stored.
    if (auto written = write_script_library(*library); !written) return util::Err(std::move(written).error());
    return id;
}

util::Status update_script_in_library(std::string_view id, std::string_view name, std::string_view description,
                                      std::string_view source_code, std::string_view parameter_json) {
    return update_script_entry(id, name, description, source_code, parameter_json);
}

util::Status delete_script_from_library(std::string_view id) {
    auto library = read_script_library();
    if (!library) return util::Err(std::move(library).error());
    // Duplicates go together: two scripts sharing the id count as 2 and are removed by one write,
    // whereas an update changes just the first of them.
    if (erase_entries(library->skripte, id) == 0) return util::Err(entry_not_found(kLibraryFile, id));
    return write_script_library(*library);
}

}  // namespace glowmere::project
