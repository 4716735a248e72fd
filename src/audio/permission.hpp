#pragma once

// Microphone permission. The design asks the system for access before every
// capture start; on Linux there is no such gate, so the stand-in always
// answers "authorized". The other branches are reached through test fakes.

#include <functional>

#include "platform/clock.hpp"
#include "util/result.hpp"

namespace glowmere::audio {

// The system's answers, by their numeric values.
enum AuthorizationStatus : int { kNotDetermined = 0, kRestricted = 1, kDenied = 2, kAuthorized = 3 };

class MicrophonePermission {
public:
    virtual ~MicrophonePermission() = default;
    // Whether the system knows the audio media type at all.
    virtual bool media_type_available() = 0;
    virtual int authorization_status() = 0;
    // Asks the user; `completion` may run on any thread, at any later time, or never.
    virtual void request_access(std::function<void(bool granted)> completion) = 0;
};

// Linux: nothing to ask.
class AuthorizedPermission final : public MicrophonePermission {
public:
    bool media_type_available() override { return true; }
    int authorization_status() override { return kAuthorized; }
    void request_access(std::function<void(bool)> completion) override { completion(true); }
};

inline constexpr int kPermissionPolls = 300;
inline constexpr auto kPermissionPollPeriod = std::chrono::milliseconds(100);

// Checks the media type and the permission, asking when undetermined and
// polling the answer up to 300 times every 100 ms on `clock`. Errors are the
// texts the start command reports.
util::Status obtain_microphone_permission(MicrophonePermission& permission, platform::Clock& clock);

}  // namespace glowmere::audio
