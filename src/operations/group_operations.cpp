/*
 * Carries out the group edits of one device and turns their outcome into operation errors. A
 * public call goes to its store step, which has with_device lock the store, find the device and
 * run an edit from the project layer on it. from_edit translates that edit's error, flatten merges
 * it with the lookup's error, and the public form gives the merged result to
 * devices_updated_if_ok. The lock is released before that last step.
 */
#include "operations/group_operations.hpp"

#include "operations/state_events.hpp"
#include "project/fixture_groups.hpp"

namespace glowmere::operations {
namespace {

// Names the missing thing in the error's detail: the group id for GroupNotFound, otherwise the
// fixture id. The ids are copied into strings only on failure. FixtureNotInGroup leaves the switch
// for the return below it, so that the function ends in a return on every path, and without a
// `default` a compiler can point out an enumerator added later.
OpStatus from_edit(const project::GroupEditStatus& edit, std::string_view group_id, std::string_view fixture_id) {
    if (edit) return op_ok();
    switch (edit.error()) {
        case project::GroupEditError::GroupNotFound: return op_err(ErrorKind::GroupNotFound, std::string(group_id));
        case project::GroupEditError::FixtureNotFound:
            return op_err(ErrorKind::FixtureNotFound, std::string(fixture_id));
        case project::GroupEditError::FixtureNotInGroup: break;
    }
    return op_err(ErrorKind::FixtureNotInGroup, std::string(fixture_id));
}

// Runs `edit` on the device under the store's lock.
template <class Edit>
auto with_device(const Services& services, std::string_view device_id, Edit&& edit)
    -> OpResult<decltype(edit(std::declval<project::Device&>()))> {
    // The guard lives until the result of `edit` has been built, so lookup and edit are one step
    // for other users of the store. The edit must return a value, not a reference into the device,
    // since the lock ends with this function.
    auto locked = services.devices->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    auto* device = find_device((*locked)->devices, device_id);
    if (!device) return op_err(ErrorKind::DeviceNotFound, std::string(device_id));
    return edit(*device);
}

// Merges the two layers of failure that arise when the edit itself returns a status. An unknown
// device fails in the outer result; an unknown group gives a successful outer result that holds
// GroupNotFound. A caller testing just the outer one would take the second case for a success, and
// the change would be announced.
OpStatus flatten(OpResult<OpStatus> outer) {
    if (!outer) return util::Err(std::move(outer).error());
    return std::move(outer).value();
}

}  // namespace

static OpResult<project::FixtureGruppe> add_fixture_group_in_store(const Services& services, std::string_view device_id,
                                                                   std::string name) {
    // No flatten here: the edit returns the new group itself and not a status, so the lookup's
    // errors are the only ones to report.
    return with_device(services, device_id,
                       [&](project::Device& d) { return project::add_fixture_group(d, std::move(name)); });
}

static OpStatus remove_fixture_group_in_store(const Services& services, std::string_view device_id,
                                              std::string_view group_id) {
    return flatten(with_device(services, device_id, [&](project::Device& d) {
        // Translated inside the callback, so that what leaves with_device is already an OpStatus,
        // the type flatten expects.
        return from_edit(project::remove_fixture_group(d, group_id), group_id, {});
    }));
}

static OpStatus rename_fixture_group_in_store(const Services& services, std::string_view device_id,
                                              std::string_view group_id, std::string name) {
    return flatten(with_device(services, device_id, [&](project::Device& d) {
        // `name` is moved when the callback runs, which with_device does at most once.
        return from_edit(project::rename_fixture_group(d, group_id, std::move(name)), group_id, {});
    }));
}

static OpStatus assign_fixture_to_group_in_store(const Services& services, std::string_view device_id,
                                                 std::string_view group_id, std::string_view fixture_id,
                                                 std::optional<std::uint64_t> position) {
    return flatten(with_device(services, device_id, [&](project::Device& d) {
        // `position` goes on as given, and the difference between none and 0 matters: none
        // appends, 0 asks for the front.
        return from_edit(project::assign_fixture_to_group(d, group_id, fixture_id, position), group_id, fixture_id);
    }));
}

static OpStatus unassign_fixture_from_groups_in_store(const Services& services, std::string_view device_id,
                                                      std::string_view fixture_id) {
    return flatten(with_device(services, device_id, [&](project::Device& d) {
        // The edit reports nothing back, so a fixture that is in no group, or an id the device
        // does not know, ends as success too.
        project::unassign_fixture_from_groups(d, fixture_id);
        return op_ok();
    }));
}

static OpStatus reorder_fixture_in_group_in_store(const Services& services, std::string_view device_id,
                                                  std::string_view group_id, std::string_view fixture_id,
                                                  std::uint64_t new_index) {
    return flatten(with_device(services, device_id, [&](project::Device& d) {
        // Both ids are passed to from_edit because this edit can fail on either: on the group, or
        // on a fixture that is not in it.
        return from_edit(project::reorder_fixture_in_group(d, group_id, fixture_id, new_index), group_id, fixture_id);
    }));
}

// The announcing forms the front doors call.

OpResult<project::FixtureGruppe> add_fixture_group(const Services& services, std::string_view device_id,
                                                   std::string name) {
    // The helper takes a result with a value as well as a plain status, so the new group passes
    // through it to the caller.
    return devices_updated_if_ok(services, add_fixture_group_in_store(services, device_id, std::move(name)));
}

OpStatus remove_fixture_group(const Services& services, std::string_view device_id, std::string_view group_id) {
    return devices_updated_if_ok(services, remove_fixture_group_in_store(services, device_id, group_id));
}

OpStatus rename_fixture_group(const Services& services, std::string_view device_id, std::string_view group_id,
                              std::string name) {
    return devices_updated_if_ok(services,
                                 rename_fixture_group_in_store(services, device_id, group_id, std::move(name)));
}

OpStatus assign_fixture_to_group(const Services& services, std::string_view device_id, std::string_view group_id,
                                 std::string_view fixture_id, std::optional<std::uint64_t> position) {
    return devices_updated_if_ok(
        services, assign_fixture_to_group_in_store(services, device_id, group_id, fixture_id, std::move(position)));
}

OpStatus unassign_fixture_from_groups(const Services& services, std::string_view device_id,
                                      std::string_view fixture_id) {
    return devices_updated_if_ok(services, unassign_fixture_from_groups_in_store(services, device_id, fixture_id));
}

OpStatus reorder_fixture_in_group(const Services& services, std::string_view device_id, std::string_view group_id,
                                  std::string_view fixture_id, std::uint64_t new_index) {
    return devices_updated_if_ok(
        services, reorder_fixture_in_group_in_store(services, device_id, group_id, fixture_id, new_index));
}

}  // namespace glowmere::operations
