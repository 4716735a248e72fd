// The fixture groups of a device. The group operations announce every
// successful call with "geraete-aktualisiert", also when nothing changed.

#include <cstdint>
#include <optional>
#include <string>

#include "commands/command_args.hpp"
#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "operations/group_operations.hpp"
#include "project/device_json.hpp"

namespace glowmere::commands {
namespace {

// The group commands say a fixture missing from a group with both ids.
CommandResult answered(const operations::OpStatus& status, std::string_view group_id = {}) {
    // group_id is needed only for the FixtureNotInGroup text. A command whose operation can report
    // that error has to pass it, or the text would name an empty group.
    if (!status) {
        const auto& error = status.error();
        // The error's detail supplies the fixture id, and the group id has to come from the
        // command. Detail "f1" with group "g1" gives "Fixture 'f1' ist nicht in Gruppe 'g1'".
        if (error.kind == operations::ErrorKind::FixtureNotInGroup)
            return util::Err("Fixture '" + error.detail + "' ist nicht in Gruppe '" + std::string(group_id) + "'");
        return util::Err(error_text(error, {}));
    }
    return ok_null();
}

// Answers with the created group instead of null, so it words its own error and does not go
// through answered.
CommandResult add_fixture_gruppe(const CommandEnv& env, std::string device_id, std::string name) {
    auto group = operations::add_fixture_group(*env.services, device_id, std::move(name));
    if (!group) return util::Err(error_text(group.error(), {}));
    return ok_raw_json(project::serialize_fixture_gruppe_compact(*group));
}

}  // namespace

// Each of these commands works on the devices held by the services, hence Uses::State throughout.
// The argument names, such as gruppeId, are what callers send and have to stay as they are.
void register_fixture_group_commands(Dispatcher& d) {
    d.about("Add a fixture group to a device", Answer::object("the new group"));
    d.add_sync("add_fixture_gruppe", args(arg<std::string>("deviceId"), arg<std::string>("name")), Uses::State,
               add_fixture_gruppe);
    d.about("Remove a fixture group", Answer::null());
    d.add_sync("remove_fixture_gruppe", args(arg<std::string>("deviceId"), arg<std::string>("gruppeId")), Uses::State,
               [](const CommandEnv& env, std::string device_id, std::string gruppe_id) {
                   return answered(operations::remove_fixture_group(*env.services, device_id, gruppe_id));
               });
    d.about("Rename a fixture group", Answer::null());
    d.add_sync(
        "rename_fixture_gruppe",
        args(arg<std::string>("deviceId"), arg<std::string>("gruppeId"), arg<std::string>("name")), Uses::State,
        [](const CommandEnv& env, std::string device_id, std::string gruppe_id, std::string name) {
            // name can be moved because the lambda owns its copy and does not use it again.
            return answered(operations::rename_fixture_group(*env.services, device_id, gruppe_id, std::move(name)));
        });
    d.about("Put a fixture into a group, at a position or last", Answer::null());
    d.add_sync(
        "assign_fixture_to_gruppe",
        args(arg<std::string>("deviceId"), arg<std::string>("gruppeId"), arg<std::string>("fixtureId"),
             arg<std::optional<Usize>>("position")),
        Uses::State,
        [](const CommandEnv& env, std::string device_id, std::string gruppe_id, std::string fixture_id,
           std::optional<Usize> position) {
            // Unwraps Usize into the plain number the operation takes. Without a position, at
            // stays empty and the fixture goes last; position 0 is a real index and remains
            // distinct from that.
            std::optional<std::uint64_t> at;
            if (position) at = position->value;
            return answered(operations::assign_fixture_to_group(*env.services, device_id, gruppe_id, fixture_id, at));
        });
    d.about("Take a fixture out of every group", Answer::null());
    d.add_sync("unassign_fixture_from_gruppe", args(arg<std::string>("deviceId"), arg<std::string>("fixtureId")),
               Uses::State, [](const CommandEnv& env, std::string device_id, std::string fixture_id) {
                   // There is no group argument because the fixture leaves all its groups in one
                   // call.
                   return answered(operations::unassign_fixture_from_groups(*env.services, device_id, fixture_id));
               });
    d.about("Move a fixture to another index within its group", Answer::null());
    d.add_sync("reorder_fixture_in_gruppe",
               args(arg<std::string>("deviceId"), arg<std::string>("gruppeId"), arg<std::string>("fixtureId"),
                    arg<Usize>("newIndex")),
               Uses::State,
               [](const CommandEnv& env, std::string device_id, std::string gruppe_id, std::string fixture_id,
                  Usize new_index) {
                   // gruppe_id is used twice, by the operation and by answered for the error text,
                   // so it must not be moved into the operation call. Unlike the position when
                   // assigning, the new index is required.
                   return answered(operations::reorder_fixture_in_group(*env.services, device_id, gruppe_id, fixture_id,
                                                                        new_index.value),
                                   gruppe_id);
               });
}

}  // namespace glowmere::commands
