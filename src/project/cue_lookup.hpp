#pragma once

// Finding the cue a remote or front-end id names, and how a cue is shown.

#include <string_view>
#include <vector>

#include "project/cue.hpp"

namespace glowmere::project {

// The first cue, in list order, whose number equals `id` or, failing that,
// whose non-empty label equals it — both tested on one cue before the next is
// looked at. Exact, byte-for-byte comparisons. Null when none matches.
const Cue* find_cue(const std::vector<Cue>& cues, std::string_view id);

// The label, or the number when the label is empty.
std::string_view cue_display_text(const Cue& cue);

// "look" or "show".
std::string_view cue_kind_name(CueAction::Kind kind);

}  // namespace glowmere::project
