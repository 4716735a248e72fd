/*
 * Maps the system's microphone status to success or an error text. Only the undetermined status
 * leads to a request; its completion handler writes into a shared cell, which the calling thread
 * polls on the given clock. The caller is therefore blocked until an answer arrives or the polls
 * run out.
 */
#include "audio/permission.hpp"

#include <memory>
#include <optional>

#include "audio/log_targets.hpp"
#include "util/log.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::audio {

namespace {

constexpr const char* kDeniedText =
    "Mikrofon-Zugriff verweigert. Bitte in Systemeinstellungen > Datenschutz & Sicherheit > Mikrofon aktivieren.";

// No answer yet, granted, or refused; shared with the completion handler,
// which may outlive the start.
using PermissionAnswer = util::PoisonableMutex<std::optional<bool>>;

util::Result<bool> wait_for_answer(MicrophonePermission& permission, platform::Clock& clock) {
    auto answer = std::make_shared<PermissionAnswer>();
    // The handler holds its own reference, so an answer after the timeout still lands in a live
    // cell.
    permission.request_access([answer](bool granted) {
        if (auto locked = answer->lock()) **locked = granted;
    });
    // 300 polls of 100 ms make 30 s on the clock. The sleep comes first, so even an immediate
    // answer is seen only after one period.
    for (int poll = 0; poll < kPermissionPolls; ++poll) {
        clock.sleep_until(clock.now() + kPermissionPollPeriod);
        auto locked = answer->lock();
        // The inner optional separates silence from refusal: a stored false is an answer and ends
        // the wait. The lock is released at the end of each round, which lets the handler write
        // during the next sleep.
        if (locked && (*locked)->has_value()) return **(*locked);
    }
    return util::Err("Mikrofon-Berechtigung: Timeout (keine Antwort vom System)");
}

}  // namespace

util::Status obtain_microphone_permission(MicrophonePermission& permission, platform::Clock& clock) {
    if (!permission.media_type_available()) return util::Err("AVMediaTypeAudio nicht verfuegbar");
    switch (permission.authorization_status()) {
        case kAuthorized: log::info(kPermissionTarget, "Microphone permission: already granted"); return util::Ok();
        case kNotDetermined: {
            log::info(kPermissionTarget, "Microphone permission: requesting...");
            auto granted = wait_for_answer(permission, clock);
            if (!granted) return util::Err(std::move(granted).error());
            if (*granted) {
                log::info(kPermissionTarget, "Microphone permission: granted");
                return util::Ok();
            }
            log::warn(kPermissionTarget, "Microphone permission: denied");
            return util::Err(kDeniedText);
        }
        case kDenied: log::warn(kPermissionTarget, "Microphone permission: denied"); return util::Err(kDeniedText);
        case kRestricted:
            log::warn(kPermissionTarget, "Microphone permission: restricted");
            return util::Err("Mikrofon-Zugriff eingeschraenkt (Systemrichtlinie).");
        // The status is a plain int, so values outside the four named ones can arrive; they refuse
        // the start.
        default:
            log::warn(kPermissionTarget, "Microphone permission: unknown status");
            return util::Err("Microphone permission: unknown status");
    }
}

}  // namespace glowmere::audio
