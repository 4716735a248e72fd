#pragma once

// The cues' running state: the cue triggered last. The cue list and the
// trigger operation (stop the live slots, start a look's snapshots with
// "cue-" slot ids or hand a show's sequence to the render loop, then record
// the cue here) join this store with the cue commands.

#include <optional>
#include <string>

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
    std::optional<ActiveCue> active_cue;
};

using CueStore = util::PoisonableMutex<CueState>;

}  // namespace glowmere::operations
