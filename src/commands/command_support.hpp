#pragma once

// Small pieces the command groups share: the lock texts, copying the render
// queue's sending end out of the state, event emission that never fails a
// command, and the JSON reader's error text.

#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.hpp"
#include "engine/render_queue.hpp"
#include "json/reader.hpp"
#include "platform/shell.hpp"
#include "util/poisonable_mutex.hpp"
#include "util/result.hpp"

namespace glowmere::commands {

// Lock prefixes used by the command groups before the lock's own text.
inline constexpr std::string_view kMutexLockPrefix = "Mutex-Sperre fehlgeschlagen: ";
inline constexpr std::string_view kLockPrefix = "Lock fehlgeschlagen: ";

// Missing render loop, as the effect and device-configuration commands say
// it, and as every other command says it.
inline constexpr std::string_view kRenderLoopNotStartedEffects = "Render-Schleife ist nicht gestartet";
inline constexpr std::string_view kRenderLoopNotStarted = "Render-Schleife nicht gestartet";

inline std::string poisoned_text(std::string_view prefix) {
    return std::string(prefix) + std::string(util::kPoisonedLockText);
}

inline std::string with_reason(std::string_view prefix, std::string_view reason) {
    return std::string(prefix) + std::string(reason);
}

// The sending end held by the state (a new handle to the same queue), or
// none before the render loop was started. A poisoned lock gives its text
// behind `lock_prefix`.
inline util::Result<std::optional<engine::RenderSender>> copy_render_sender(const app::AppStateHandle& state,
                                                                            std::string_view lock_prefix) {
    auto locked = state->lock();
    if (!locked) return util::Err(poisoned_text(lock_prefix));
    return std::optional<engine::RenderSender>((*locked)->render_sender);
}

// Events are a courtesy to the front end: a failure to emit never fails the
// command that emits.
inline void emit_quietly(platform::Shell& shell, std::string_view name, std::string payload_json) {
    try {
        shell.emit_event(name, std::move(payload_json));
    } catch (...) {
    }
}

// "geraete-aktualisiert" with a null payload.
inline void emit_devices_updated(platform::Shell& shell) { emit_quietly(shell, "geraete-aktualisiert", "null"); }

// A generic JSON value from argument text; the error is the reader's text
// ("<fault> at line L column C").
inline util::Result<json::Value> parse_json_text(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) return util::Err(parsed.error().to_string());
    return std::move(parsed).value();
}

}  // namespace glowmere::commands
