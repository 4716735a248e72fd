/*
 * Carries timeline sequences between JSON and the project types by handing each one to the
 * engine's own visitors and serializer.
 */
#include "project/project_sequences.hpp"

#include <utility>

#include "engine/timeline/sequence_json.hpp"

namespace glowmere::project {

json::Status read_project_sequences(const json::Value& value, ProjectSequenceList& out) {
    auto list = engine::visit_sequence_list(value);
    if (!list) return util::Err(std::move(list).error());
    // Assigned only once the whole list has been read, so after an error `out` still holds the
    // caller's old list.
    out = std::move(list).value();
    return json::ok();
}

json::Status read_cue_sequence(const json::Value& value, ProjectSequence& out) {
    auto sequence = engine::visit_sequence_map(value);
    if (!sequence) return util::Err(std::move(sequence).error());
    out = std::move(sequence).value();
    return json::ok();
}

void write_project_sequences(json::Writer& w, const ProjectSequenceList& sequences) {
    w.begin_array();
    for (const auto& sequence : sequences) engine::serialize_sequence(w, sequence);
    w.end_array();
}

}  // namespace glowmere::project
