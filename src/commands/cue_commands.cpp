// The cue list the front end builds from its presets, and firing one cue
// through the control action that REST and OSC share (its texts are the
// control actions' English ones).

#include <string>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "operations/cue_operations.hpp"
#include "project/cue.hpp"

namespace glowmere::commands {
namespace {

constexpr ErrorWording kControlActionWording{"Mutex poisoned: ", "Render loop not started", "Send failed: ", {}};

CommandResult set_cues(const CommandEnv& env, std::string cues_json) {
    auto cues = project::deserialize_cue_list(cues_json);
    if (!cues) return util::Err("Cue-JSON ungueltig: " + cues.error());
    auto replaced = operations::set_cues(*env.services, std::move(cues).value());
    if (!replaced) return util::Err(error_text(replaced.error(), {kLockPrefix, kRenderLoopNotStarted, {}, {}}));
    return ok_null();
}

CommandResult trigger_cue(const CommandEnv& env, std::string id) {
    auto fired = operations::trigger_cue(*env.services, id);
    if (!fired) return util::Err(error_text(fired.error(), kControlActionWording));
    return ok_text(*fired);
}

}  // namespace

void register_cue_commands(Dispatcher& d) {
    d.about("Replace the cue list", Answer::null());
    d.add_sync("set_cues", args(json_arg<std::vector<project::Cue>>("cuesJson")), Uses::State, set_cues);
    d.about("Fire a cue by its id", Answer::text("the cue's label (its number when the label is empty)"));
    d.add_sync("trigger_cue", args(arg<std::string>("id")), Uses::State, trigger_cue);
}

}  // namespace glowmere::commands
