/*
 * Holds the cue list and fires single cues from it. A trigger copies the cue out of the store,
 * runs it as a look or a show against the render loop, and only after success records and
 * announces it. The cue store is locked twice for this, before and after the firing but not during
 * it, so the list can be replaced while a look's effects are being made.
 */
#include "operations/cue_operations.hpp"

#include "engine/event_names.hpp"
#include "engine/event_payloads.hpp"
#include "operations/effect_operations.hpp"
#include "operations/sequence_operations.hpp"
#include "operations/state_events.hpp"
#include "project/cue_lookup.hpp"

namespace glowmere::operations {
namespace {

// Starts slots in list order and gives up at the first error. With three slots and a failure in
// the second, the old effects are already stopped, the first slot runs and the third is not tried.
OpStatus start_look(const Services& services, const std::vector<project::SlotSnapshot>& slots) {
    if (auto stopped = stop_all_effects_unannounced(services); !stopped) return stopped;
    for (const auto& slot : slots) {
        // Made from a copy under no lock: a script's top level runs under its own budget.
        auto instance = prepare_effect(services, slot.effect_definition, slot.parameter);
        if (!instance) return util::Err(std::move(instance).error());
        // "cue-<n>", not announced: the cue announces itself.
        auto started = start_prepared_effect(services, std::move(instance).value(),
                                             LiveSlotStart{{},
                                                           slot.effect_definition.id,
                                                           slot.target_fixture_ids,
                                                           slot.parameter,
                                                           "cue-",
                                                           StartAnnouncement::None});
        if (!started) return util::Err(std::move(started).error());
    }
    return op_ok();
}

// The order matters: the sequence is handed over first, so the rewind to 0 and the play that
// follow apply to this show and not to the one before it. Each step runs only if the last one
// succeeded.
OpStatus start_show(const Services& services, const engine::Sequence& sequence) {
    if (auto set = set_sequence(services, sequence); !set) return set;
    if (auto rewound = set_sequence_position(services, 0); !rewound) return rewound;
    return play_sequence(services);
}

}  // namespace

OpStatus set_cues(const Services& services, std::vector<project::Cue> cues) {
    auto locked = services.cues->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    (*locked)->cues = std::move(cues);
    return op_ok();
}

OpResult<std::vector<project::Cue>> cue_list(const Services& services) {
    auto locked = services.cues->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    return (*locked)->cues;
}

OpResult<std::optional<ActiveCue>> active_cue(const Services& services) {
    auto locked = services.cues->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    return (*locked)->active_cue;
}

OpResult<std::string> trigger_cue(const Services& services, std::string_view cue_id) {
    project::Cue cue;
    {
        auto locked = services.cues->lock();
        if (!locked) return op_err(ErrorKind::StatePoisoned);
        // Points into the store's list, so it is good only under this lock; the copy below is what
        // the rest of the function works on.
        const project::Cue* found = project::find_cue((*locked)->cues, cue_id);
        if (!found) return op_err(ErrorKind::CueNotFound, std::string(cue_id));
        cue = *found;
    }
    // Checked before the look stops anything, and after the lookup, so an unknown id gives
    // CueNotFound even when there is no render loop.
    if (!services.render.started()) return op_err(ErrorKind::RenderLoopMissing);
    const bool look = cue.action.kind == project::CueAction::Kind::Look;
    auto fired = look ? start_look(services, cue.action.slots) : start_show(services, cue.action.sequence);
    if (!fired) return util::Err(std::move(fired).error());

    const std::string_view kind = project::cue_kind_name(cue.action.kind);
    // The lock ends with this statement, so the announcement goes out without it.
    if (auto locked = services.cues->lock(); locked)  // a poisoned store only misses the record
        (*locked)->active_cue = ActiveCue{cue.number, cue.label, std::string(kind)};
    announce(services, engine::events::kCueTriggered, engine::cue_triggered_payload(cue.number, cue.label, kind));
    return std::string(project::cue_display_text(cue));
}

}  // namespace glowmere::operations
