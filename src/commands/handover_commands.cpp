// The hand-over slots: a project file or a deep link that arrived before the
// front end was listening. Each is handed out once.

#include <optional>
#include <string>

#include "commands/register_commands.hpp"

namespace glowmere::commands {
namespace {

constexpr std::string_view kLockPrefix = "AppState locked: ";

CommandResult take_slot(const CommandEnv& env, std::optional<std::string> app::AppState::*slot) {
    auto locked = env.state->lock();
    if (!locked) return util::Err(std::string(kLockPrefix) + locked.error().message());
    std::optional<std::string> value = std::exchange((**locked).*slot, std::nullopt);
    return ok_optional_text(value);
}

}  // namespace

void register_handover_commands(Dispatcher& d) {
    d.add_sync("take_pending_open_file", no_args(), Uses::State,
               [](const CommandEnv& env) { return take_slot(env, &app::AppState::pending_open_file); });
    d.add_sync("take_pending_deep_link", no_args(), Uses::State,
               [](const CommandEnv& env) { return take_slot(env, &app::AppState::pending_deep_link); });
}

}  // namespace glowmere::commands
