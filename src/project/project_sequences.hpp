#pragma once

// The seam through which a project file reads and writes its `sequences`.
// Until the timeline model's own reader and writer are wired in here, each
// sequence is kept as the JSON value it was read from and written back as it
// came (member order kept) at the document's indentation. Only this file and
// its .cpp change when the typed sequence list replaces the raw one.

#include <vector>

#include "json/error.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace glowmere::project {

using ProjectSequence = json::Value;
using ProjectSequenceList = std::vector<ProjectSequence>;

// The value must be a JSON array ("invalid type: …, expected a sequence").
json::Status read_project_sequences(const json::Value& value, ProjectSequenceList& out);

// A show cue's `sequence`: an object, or the positional array form
// ("invalid type: …, expected struct Sequence" otherwise).
json::Status read_cue_sequence(const json::Value& value, ProjectSequence& out);

// Writes the list as an array at the writer's current level.
void write_project_sequences(json::Writer& w, const ProjectSequenceList& sequences);

// A JSON value written with its object members in the order they came
// (generic values elsewhere are written with sorted keys).
void write_value_in_order(json::Writer& w, const json::Value& value);

}  // namespace glowmere::project
