#pragma once

// Small pieces the command groups share: turning an operation's error into
// the group's own text and the JSON reader's error text.

#include <string>
#include <string_view>

#include "commands/command_result.hpp"
#include "json/reader.hpp"
#include "operations/operation_error.hpp"
#include "platform/shell.hpp"
#include "util/poisonable_mutex.hpp"
#include "util/result.hpp"

namespace glowmere::commands {

// Lock prefixes used by the command groups before the lock's own text.
inline constexpr std::string_view kMutexLockPrefix = "Mutex-Sperre fehlgeschlagen: ";
inline constexpr std::string_view kLockPrefix = "Lock fehlgeschlagen: ";
inline constexpr std::string_view kAppStateLockPrefix = "AppState locked: ";

// Missing render loop, as the effect and device-configuration commands say
// it, and as every other command says it.
inline constexpr std::string_view kRenderLoopNotStartedEffects = "Render-Schleife ist nicht gestartet";
inline constexpr std::string_view kRenderLoopNotStarted = "Render-Schleife nicht gestartet";

inline std::string with_reason(std::string_view prefix, std::string_view reason) {
    return std::string(prefix) + std::string(reason);
}

inline std::string poisoned_text(std::string_view prefix) { return with_reason(prefix, util::kPoisonedLockText); }

// How one command says the errors its operation can give.
struct ErrorWording {
    std::string_view lock_prefix = kMutexLockPrefix;  // before the poisoned-lock text
    std::string_view render_loop_missing = kRenderLoopNotStarted;
    std::string_view send_prefix;   // before "no available capacity" / "channel closed"
    std::string_view reply_prefix;  // before "channel closed" of a dropped reply
};

std::string error_text(const operations::OperationError& error, const ErrorWording& wording);

// A file operation's outcome as the answer: null or a text, else the file
// layer's own text (the detail of Refused).
inline CommandResult file_null_or_error(const operations::OpStatus& status) {
    if (!status) return util::Err(status.error().detail);
    return ok_null();
}
inline CommandResult file_text_or_error(const operations::OpResult<std::string>& text) {
    if (!text) return util::Err(text.error().detail);
    return ok_text(*text);
}

// A generic JSON value from argument text; the error is the reader's text
// ("<fault> at line L column C").
inline util::Result<json::Value> parse_json_text(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) return util::Err(parsed.error().to_string());
    return std::move(parsed).value();
}

}  // namespace glowmere::commands
