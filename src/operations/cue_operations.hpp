#pragma once

// Cues: the list the front end builds from its presets, and the one trigger
// that the cue command, REST and OSC share. Playback transport from outside
// uses the sequence operations, the master brightness set_and_announce_master_brightness.

#include <string>
#include <string_view>
#include <vector>

#include "operations/cue_store.hpp"
#include "operations/operation_error.hpp"
#include "operations/services.hpp"
#include "project/cue.hpp"

namespace glowmere::operations {

// Replaces the list; the cue triggered last stays recorded. StatePoisoned.
OpStatus set_cues(const Services& services, std::vector<project::Cue> cues);

// A copy of the list. StatePoisoned.
OpResult<std::vector<project::Cue>> cue_list(const Services& services);

// The cue triggered last, if any. StatePoisoned.
OpResult<std::optional<ActiveCue>> active_cue(const Services& services);

// Fires the first cue whose number, or else non-empty label, is `cue_id`:
//   a look stops every live slot, then starts each snapshot as "cue-<n>";
//   a show hands its sequence to the render loop, rewinds and plays it.
// Every send is offered without waiting; what was sent before a failure
// stays sent; the look's slots are not announced one by one. On success the
// cue is recorded as the active one, announced with "cue-triggered", and its label (its number when the label is empty)
// is returned. StatePoisoned, CueNotFound, RenderLoopMissing, QueueFull,
// QueueClosed, EffectFailed (a look's effect that cannot be made).
OpResult<std::string> trigger_cue(const Services& services, std::string_view cue_id);

}  // namespace glowmere::operations
