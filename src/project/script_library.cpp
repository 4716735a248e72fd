#include "project/script_library.hpp"

#include <algorithm>

#include "json/read.hpp"
#include "json/record.hpp"
#include "project/data_files.hpp"
#include "project/file_size_limits.hpp"
#include "util/atomic_file.hpp"
#include "util/rfc3339.hpp"
#include "util/uuid.hpp"

namespace glowmere::project {
namespace {

using json::field;

std::string not_found(std::string_view id) { return "Skript mit ID '" + std::string(id) + "' nicht gefunden"; }

}  // namespace

json::Status read_value(const json::Value& v, SavedScript& out) {
    return json::read_record(v, "SavedScript", out,
                             {
                                 field("id", &SavedScript::id),
                                 field("name", &SavedScript::name),
                                 field("description", &SavedScript::description),
                                 field("source_code", &SavedScript::source_code),
                                 field("parameter_json", &SavedScript::parameter_json),
                                 field("created_at", &SavedScript::created_at),
                                 field("updated_at", &SavedScript::updated_at),
                             });
}

json::Status read_value(const json::Value& v, ScriptLibrary& out) {
    return json::read_record(v, "ScriptLibrary", out,
                             {field("version", &ScriptLibrary::version), field("skripte", &ScriptLibrary::skripte)});
}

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

util::Result<std::filesystem::path> script_library_path() { return data_file_path(kScriptLibraryFileName); }

util::Result<ScriptLibrary> read_script_library() {
    auto path = script_library_path();
    if (!path) return util::Err(std::move(path).error());
    if (!file_exists(*path)) return ScriptLibrary{1, {}};
    auto text = read_utf8_file(*path, kScriptLibraryFileLimit);
    if (!text) return util::Err("Bibliothek konnte nicht gelesen werden: " + text.error());
    return parse_script_library_text(*text);
}

util::Result<ScriptLibrary> parse_script_library_text(std::string_view text) {
    auto library =
        json::read_text<ScriptLibrary>(text, [](const json::Value& v, ScriptLibrary& out) { return read_value(v, out); });
    if (!library) return util::Err("Bibliothek-JSON ungueltig: " + library.error().to_string());
    return std::move(library).value();
}

util::Status write_script_library(const ScriptLibrary& library) {
    auto path = script_library_path();
    if (!path) return util::Err(std::move(path).error());
    if (auto made = create_directory_tree(path->parent_path()); !made) return made;
    if (auto written = util::write_file_atomic(*path, json::to_json_text(library, json::Layout::Indented)); !written)
        return util::Err("Bibliothek konnte nicht geschrieben werden: " + written.error());
    return util::Ok();
}

util::Status update_script_entry(std::string_view id, std::string_view name, std::string_view description,
                                 std::string_view source_code, std::string_view parameter_json) {
    auto library = read_script_library();
    if (!library) return util::Err(std::move(library).error());
    auto& scripts = library->skripte;
    auto it = std::find_if(scripts.begin(), scripts.end(), [&](const SavedScript& s) { return s.id == id; });
    if (it == scripts.end()) return util::Err(not_found(id));
    it->name = name;
    it->description = description;
    it->source_code = source_code;
    it->parameter_json = parameter_json;
    it->updated_at = util::rfc3339_utc_now();
    return write_script_library(*library);
}

util::Result<std::string> load_script_library() {
    auto library = read_script_library();
    if (!library) return util::Err(std::move(library).error());
    return json::to_json_text(library->skripte, json::Layout::Compact);
}

util::Result<std::string> save_script_to_library(std::string_view name, std::string_view description,
                                                 std::string_view source_code, std::string_view parameter_json) {
    auto library = read_script_library();
    if (!library) return util::Err(std::move(library).error());
    SavedScript script;
    script.id = util::new_uuid_v4();
    script.name = name;
    script.description = description;
    script.source_code = source_code;
    script.parameter_json = parameter_json;
    script.created_at = util::rfc3339_utc_now();
    script.updated_at = script.created_at;
    std::string id = script.id;
    library->skripte.push_back(std::move(script));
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
    if (std::erase_if(library->skripte, [&](const SavedScript& s) { return s.id == id; }) == 0)
        return util::Err(not_found(id));
    return write_script_library(*library);
}

}  // namespace glowmere::project
