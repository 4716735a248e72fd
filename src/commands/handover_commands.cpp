// The hand-over slots: a project file or a deep link that arrived before the
// front end was listening. Each is handed out once.

#include <optional>
#include <string>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "operations/intake_operations.hpp"

namespace glowmere::commands {
namespace {

CommandResult taken(const operations::OpResult<std::optional<std::string>>& value) {
    if (!value) return util::Err(error_text(value.error(), {kAppStateLockPrefix, kRenderLoopNotStarted, {}, {}}));
    return ok_optional_text(*value);
}

}  // namespace

void register_handover_commands(Dispatcher& d) {
    d.about("Take the project file named on the command line or opened since, once",
            Answer::text("the file's path").or_null());
    d.add_sync("take_pending_open_file", no_args(), Uses::State,
               [](const CommandEnv& env) { return taken(operations::take_pending_open_file(*env.services)); });
    d.about("Take the deep link that arrived since the last call, once", Answer::text("the link").or_null());
    d.add_sync("take_pending_deep_link", no_args(), Uses::State,
               [](const CommandEnv& env) { return taken(operations::take_pending_deep_link(*env.services)); });
}

}  // namespace glowmere::commands
