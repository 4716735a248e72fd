#pragma once

// The cues: the list the front end hands over whole (kept only in memory) and
// the cue triggered last.

#include <optional>
#include <string>
#include <vector>

#include "project/cue.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::operations {

// The cue triggered last; `kind` is "look" or "show".
struct ActiveCue {
    std::string number;
    std::string label;
    std::string kind;
    friend bool operator==(const ActiveCue&, const ActiveCue&) = default;
};

struct CueState {
    std::vector<project::Cue> cues;  // in the order given
    std::optional<ActiveCue> active_cue;
};

using CueStore = util::PoisonableMutex<CueState>;

}  // namespace glowmere::operations
