#pragma once

// The seam through which a project file reads and writes its `sequences`
// and a show cue its `sequence`: the timeline documents, read and written by
// the timeline model's own rules.

#include <vector>

#include "engine/timeline/sequence.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace glowmere::project {

using ProjectSequence = engine::Sequence;
using ProjectSequenceList = std::vector<ProjectSequence>;

// A JSON array of sequences; the first bad element fails the whole read.
json::Status read_project_sequences(const json::Value& value, ProjectSequenceList& out);

// A show cue's `sequence`, read by the same rules.
json::Status read_cue_sequence(const json::Value& value, ProjectSequence& out);

// Writes the list as an indented array at the writer's current level.
void write_project_sequences(json::Writer& w, const ProjectSequenceList& sequences);

}  // namespace glowmere::project
