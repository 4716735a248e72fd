#include "project/project_sequences.hpp"

#include "json/read.hpp"

namespace glowmere::project {

json::Status read_project_sequences(const json::Value& value, ProjectSequenceList& out) {
    if (!value.is_array()) return util::Err(json::invalid_type(value, "a sequence"));
    out = value.items();
    return json::ok();
}

json::Status read_cue_sequence(const json::Value& value, ProjectSequence& out) {
    if (!value.is_object() && !value.is_array()) return util::Err(json::invalid_type(value, "struct Sequence"));
    out = value;
    return json::ok();
}

void write_value_in_order(json::Writer& w, const json::Value& v) {
    switch (v.kind()) {
        case json::Kind::Array:
            w.begin_array();
            for (const auto& item : v.items()) write_value_in_order(w, item);
            w.end_array();
            return;
        case json::Kind::Object:
            w.begin_object();
            for (const auto& m : v.members()) {
                w.key(m.key);
                write_value_in_order(w, m.value);
            }
            w.end_object();
            return;
        default:
            w.value(v);
            return;
    }
}

void write_project_sequences(json::Writer& w, const ProjectSequenceList& sequences) {
    w.begin_array();
    for (const auto& s : sequences) write_value_in_order(w, s);
    w.end_array();
}

}  // namespace glowmere::project
