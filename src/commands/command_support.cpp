/*
 * Picks the text the front end sees for a failed operation. Some kinds have a fixed sentence, some
 * put the calling command's ErrorWording prefix before a shared reason, and the rest hand on the
 * operation's own detail unchanged.
 */
#include "commands/command_support.hpp"

#include <string>

#include "engine/bounded_queue.hpp"
#include "engine/live_slot_gate.hpp"

namespace glowmere::commands {

// Prefix and reason are joined with nothing between them, so a prefix has to bring its own colon
// and space, as "Send failed: " does. An empty prefix leaves the bare reason.
std::string error_text(const operations::OperationError& error, const ErrorWording& wording) {
    using operations::ErrorKind;
    switch (error.kind) {
        case ErrorKind::StatePoisoned: return poisoned_text(wording.lock_prefix);
        case ErrorKind::RenderLoopMissing: return std::string(wording.render_loop_missing);
        case ErrorKind::QueueFull: return with_reason(wording.send_prefix, engine::kQueueFullReason);
        case ErrorKind::QueueClosed: return with_reason(wording.send_prefix, engine::kQueueClosedReason);
        // Shares its reason with QueueClosed, so the two prefixes are what tells a failed send
        // from a lost reply.
        case ErrorKind::ReplyDropped: return with_reason(wording.reply_prefix, engine::kQueueClosedReason);
        // For the not-found kinds, detail has to hold just the id, because the sentence is built
        // around it.
        case ErrorKind::DeviceNotFound: return "Device mit ID '" + error.detail + "' nicht gefunden";
        case ErrorKind::FixtureNotFound: return "Fixture mit ID '" + error.detail + "' nicht gefunden";
        case ErrorKind::UnknownProtocol: return "Unbekanntes UDP-Protokoll: " + error.detail;
        case ErrorKind::GroupNotFound: return "Gruppe mit ID '" + error.detail + "' nicht gefunden";
        case ErrorKind::NoCanvas: return "Kein Canvas konfiguriert";
        case ErrorKind::CueNotFound: return "Cue '" + error.detail + "' not found";
        case ErrorKind::PortOutOfRange: return "Port must be between 1024 and 65535";
        case ErrorKind::AudioRunning: return "Audio-Capture laeuft bereits";
        case ErrorKind::AudioNotRunning: return "Audio-Capture nicht aktiv";
        case ErrorKind::SlotLimit:
            return "Zu viele aktive Effekt-Slots: hoechstens " + std::to_string(engine::kMaxLiveSlots) +
                   " gleichzeitig; zuerst einen stoppen";
        // These kinds are listed instead of caught by a default label, so that a compiler's switch
        // check can report a new kind without a decision here.
        case ErrorKind::FixtureNotInGroup:  // worded by the group commands, which know the group
        case ErrorKind::SettingsPoisoned:   // worded by the settings commands
        case ErrorKind::DataDirMissing:
        case ErrorKind::ReplyTimedOut:  // no command waits with a time limit
        case ErrorKind::Refused:
        case ErrorKind::EffectFailed:
        case ErrorKind::AudioFailed:
        case ErrorKind::PathNotUtf8:  // worded by the commands that reveal a file
        case ErrorKind::LaunchFailed:
        case ErrorKind::NoDevicesWithFixtures:  // worded by the export commands
        case ErrorKind::DeviceWithoutFixtures:
        case ErrorKind::UnknownExportFormat:
        case ErrorKind::FramerateOutOfRange: break;
    }
    // An empty detail gives an empty error text, so operations using these kinds must fill it.
    return error.detail;
}

}  // namespace glowmere::commands
