/*
 * Drives obtain_microphone_permission with a fake permission source and a fake clock. A settled
 * status is answered at once, while an undetermined one sends a single request and then polls for
 * the answer, one period at a time, until it gives up. Time is measured on the fake clock, so even
 * the timeout case runs without real waiting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "audio/permission.hpp"
#include "support/fake_clock.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace glowmere::audio {
namespace {

// Answers with a fixed status; a request is answered at once, never, or kept
// for the test to answer later.
class FakePermission final : public MicrophonePermission {
public:
    bool available = true;
    int status = kAuthorized;
    // Left empty, the request goes unanswered and its completion is parked in pending.
    std::optional<bool> immediate_answer;
    std::function<void(bool)> pending;
    int requests = 0;

    bool media_type_available() override { return available; }
    int authorization_status() override { return status; }
    void request_access(std::function<void(bool)> completion) override {
        ++requests;
        // Called before request_access returns, so the answer is already there when polling
        // begins.
        if (immediate_answer) completion(*immediate_answer);
        else pending = std::move(completion);
    }
};

// Shared by two paths: a status that is already denied and a request the user turns down.
constexpr const char* kDeniedText =
    "Mikrofon-Zugriff verweigert. Bitte in Systemeinstellungen > Datenschutz & Sicherheit > Mikrofon aktivieren.";

TEST(MicrophonePermission, LinuxStandInIsAuthorized) {
    log::ScopedCapture capture;
    AuthorizedPermission permission;
    platform::FakeClock clock;
    EXPECT_TRUE(obtain_microphone_permission(permission, clock));
    EXPECT_TRUE(capture.sink().contains("Microphone permission: already granted"));
    // Permission messages have a log target of their own, apart from "audio".
    EXPECT_EQ(capture.sink().records().at(0).target, "permission");
}

TEST(MicrophonePermission, KnownStatuses) {
    struct Case {
        int status;
        const char* error;  // null: granted
        const char* log_line;
    };
    // A status of 7 is none of the handled ones and has to end in an error, not in access.
    const Case cases[] = {
        {kAuthorized, nullptr, "Microphone permission: already granted"},
        {kDenied, kDeniedText, "Microphone permission: denied"},
        {kRestricted, "Mikrofon-Zugriff eingeschraenkt (Systemrichtlinie).", "Microphone permission: restricted"},
        {7, "Microphone permission: unknown status", "Microphone permission: unknown status"},
    };
    for (const auto& c : cases) {
        log::ScopedCapture capture;
        FakePermission permission;
        permission.status = c.status;
        platform::FakeClock clock;
        auto result = obtain_microphone_permission(permission, clock);
        if (c.error) {
            ASSERT_FALSE(result) << c.status;
            EXPECT_EQ(result.error(), c.error);
        } else {
            EXPECT_TRUE(result) << c.status;
        }
        EXPECT_TRUE(capture.sink().contains(c.log_line)) << c.status;
        // A settled status must not raise a prompt.
        EXPECT_EQ(permission.requests, 0);
    }
}

TEST(MicrophonePermission, MediaTypeUnavailable) {
    FakePermission permission;
    // The status is still kAuthorized here, so the error shows that an unavailable media type
    // outweighs it.
    permission.available = false;
    platform::FakeClock clock;
    EXPECT_EQ(obtain_microphone_permission(permission, clock).error(), "AVMediaTypeAudio nicht verfuegbar");
}

TEST(MicrophonePermission, UndeterminedAsksAndFollowsTheAnswer) {
    for (bool granted : {true, false}) {
        log::ScopedCapture capture;
        FakePermission permission;
        permission.status = kNotDetermined;
        permission.immediate_answer = granted;
        platform::FakeClock clock;
        const auto start = clock.now();
        auto result = obtain_microphone_permission(permission, clock);
        EXPECT_EQ(permission.requests, 1);
        // The answer came during the request, yet one period passes, because each poll sleeps
        // before it looks.
        EXPECT_EQ(clock.now() - start, kPermissionPollPeriod);  // found at the first poll
        EXPECT_TRUE(capture.sink().contains("Microphone permission: requesting..."));
        if (granted) {
            EXPECT_TRUE(result);
            EXPECT_TRUE(capture.sink().contains("Microphone permission: granted"));
        } else {
            EXPECT_EQ(result.error(), kDeniedText);
            EXPECT_TRUE(capture.sink().contains("Microphone permission: denied"));
        }
    }
}

TEST(MicrophonePermission, UnansweredRequestTimesOutAfter300PollsAndALateAnswerChangesNothing) {
    FakePermission permission;
    permission.status = kNotDetermined;
    platform::FakeClock clock;
    const auto start = clock.now();
    auto result = obtain_microphone_permission(permission, clock);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Mikrofon-Berechtigung: Timeout (keine Antwort vom System)");
    // Exactly 300 periods can be expected because the fake clock has no jitter.
    EXPECT_EQ(clock.now() - start, 300 * kPermissionPollPeriod);
    ASSERT_TRUE(permission.pending);
    // obtain_microphone_permission has already returned, so the completion must own the state it
    // writes to; a reference to a local variable would be dangling by now.
    permission.pending(true);  // lands in the abandoned cell
}

}  // namespace
}  // namespace glowmere::audio
