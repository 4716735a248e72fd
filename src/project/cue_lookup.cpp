/*
 * Finds a cue by a linear scan and gives its display texts. The returned pointer and display view
 * borrow from the caller's cues, so they must not outlive them.
 */
#include "project/cue_lookup.hpp"

namespace glowmere::project {

const Cue* find_cue(const std::vector<Cue>& cues, std::string_view id) {
    for (const Cue& cue : cues)
        if (cue.number == id || (!cue.label.empty() && cue.label == id)) return &cue;
    return nullptr;
}

std::string_view cue_display_text(const Cue& cue) { return cue.label.empty() ? cue.number : cue.label; }

std::string_view cue_kind_name(CueAction::Kind kind) { return kind == CueAction::Kind::Look ? "look" : "show"; }

}  // namespace glowmere::project
