/*
 * Edits the fixtures of one device inside the shared device store. Each operation has a store
 * step, which locks the store, finds the device by id and edits it in place, and a public form
 * that passes the step's result to devices_updated_if_ok. The guard is local to the store step, so
 * the lock is given back before the announcement starts. Updates and the two flags share the
 * lookup in change_fixture; adding and removing alter the fixture list itself and do their own.
 */
#include "operations/fixture_operations.hpp"

#include <algorithm>

#include "operations/state_events.hpp"
#include "util/uuid.hpp"

namespace glowmere::operations {
namespace {

// Shared by add and update, so both treat the same six fields as required and overwrite them. The
// id, colour order, matrix and flags are left alone, which is why an update keeps the fixture's
// identity. `fields` comes by value so that the name can be moved out.
void set_fields(project::LedFixture& fixture, FixtureFields fields) {
    fixture.name = std::move(fields.name);
    fixture.led_type = fields.led_type;
    fixture.start_address = fields.start_address;
    fixture.universe = fields.universe;
    fixture.led_count = fields.led_count;
    fixture.pixel_offset = fields.pixel_offset;
}

}  // namespace

static OpResult<project::LedFixture> add_fixture_in_store(const Services& services, std::string_view device_id,
                                                          NewFixture added) {
    // The guard has to outlive every use of `device`, which points into the locked store.
    auto locked = services.devices->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    auto* device = find_device((*locked)->devices, device_id);
    if (!device) return op_err(ErrorKind::DeviceNotFound, std::string(device_id));
    project::LedFixture fixture;
    // The id is made here and not taken from the caller, who learns it from the returned fixture.
    fixture.id = util::new_uuid_v4();
    set_fields(fixture, std::move(added.fields));
    fixture.color_order = std::move(added.color_order);
    fixture.color_temperature_kelvin = 4000;
    fixture.matrix_breite = added.matrix.breite;
    fixture.matrix_serpentin = added.matrix.serpentin;
    fixture.matrix_vertikal = added.matrix.vertikal;
    fixture.matrix_start = added.matrix.start;
    fixture.channel_align = false;
    fixture.reverse = false;
    // Stores a copy, because the local is still needed as the result. The caller gets a value of
    // its own and no reference into the store, which would be unguarded once the lock is gone.
    device->fixtures.push_back(fixture);
    return fixture;
}

// The device is looked up before the fixture, so when both ids are unknown the answer is
// DeviceNotFound. `change` runs once, under the lock, and only after both were found. It must not
// keep the reference: the fixture lives in the device's vector, where a later add or remove can
// move it. It returns nothing, so a change that alters no value still counts as success.
OpStatus change_fixture(const Services& services, std::string_view device_id, std::string_view fixture_id,
                        const std::function<void(project::LedFixture&)>& change) {
    auto locked = services.devices->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    auto* device = find_device((*locked)->devices, device_id);
    if (!device) return op_err(ErrorKind::DeviceNotFound, std::string(device_id));
    auto* fixture = find_fixture(*device, fixture_id);
    if (!fixture) return op_err(ErrorKind::FixtureNotFound, std::string(fixture_id));
    change(*fixture);
    return op_ok();
}

static OpStatus update_fixture_in_store(const Services& services, std::string_view device_id,
                                        std::string_view fixture_id, FixtureUpdate update) {
    // Capturing by reference and moving out of `update` both rely on change_fixture calling this
    // once, before it returns.
    return change_fixture(services, device_id, fixture_id, [&](project::LedFixture& f) {
        set_fields(f, std::move(update.fields));
        if (update.color_order) f.color_order = std::move(*update.color_order);
        if (update.color_temperature_kelvin) f.color_temperature_kelvin = *update.color_temperature_kelvin;
        // The tests ask whether a value was given, not what it is. A width of 0 is therefore
        // applied and turns a matrix back into a strip, and a given `false` below clears its flag,
        // while an absent value leaves the stored one.
        if (update.matrix_breite) f.matrix_breite = *update.matrix_breite;
        if (update.matrix_serpentin) f.matrix_serpentin = *update.matrix_serpentin;
        if (update.matrix_vertikal) f.matrix_vertikal = *update.matrix_vertikal;
        if (update.matrix_start) f.matrix_start = *update.matrix_start;
    });
}

static OpStatus set_fixture_channel_align_in_store(const Services& services, std::string_view device_id,
                                                   std::string_view fixture_id, bool channel_align) {
    return change_fixture(services, device_id, fixture_id,
                          [&](project::LedFixture& f) { f.channel_align = channel_align; });
}

static OpStatus set_fixture_reverse_in_store(const Services& services, std::string_view device_id,
                                             std::string_view fixture_id, bool reverse) {
    return change_fixture(services, device_id, fixture_id, [&](project::LedFixture& f) { f.reverse = reverse; });
}

static OpStatus remove_fixture_in_store(const Services& services, std::string_view device_id,
                                        std::string_view fixture_id) {
    auto locked = services.devices->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    auto* device = find_device((*locked)->devices, device_id);
    if (!device) return op_err(ErrorKind::DeviceNotFound, std::string(device_id));
    auto& fixtures = device->fixtures;
    // Searches by iterator, not with find_fixture, because erase needs the position in the vector.
    auto it = std::find_if(fixtures.begin(), fixtures.end(),
                           [&](const project::LedFixture& f) { return f.id == fixture_id; });
    if (it == fixtures.end()) return op_err(ErrorKind::FixtureNotFound, std::string(fixture_id));
    fixtures.erase(it);
    // Runs only once the fixture was found and erased, under the same lock, so no other holder of
    // the lock sees a group naming a fixture that is gone. Every match goes: a group of a, b, a
    // becomes b when a is removed. `fixture_id` is read again here, so it must not view the erased
    // fixture's own id.
    for (auto& group : device->fixture_gruppen) std::erase(group.fixture_ids, fixture_id);
    return op_ok();
}

// The announcing forms the front doors call.

OpResult<project::LedFixture> add_fixture(const Services& services, std::string_view device_id, NewFixture added) {
    return devices_updated_if_ok(services, add_fixture_in_store(services, device_id, std::move(added)));
}

OpStatus update_fixture(const Services& services, std::string_view device_id, std::string_view fixture_id,
                        FixtureUpdate update) {
    return devices_updated_if_ok(services, update_fixture_in_store(services, device_id, fixture_id, std::move(update)));
}

OpStatus set_fixture_channel_align(const Services& services, std::string_view device_id, std::string_view fixture_id,
                                   bool channel_align) {
    // Setting the flag to the value it already has is a success too, and is announced like a real
    // change.
    return devices_updated_if_ok(services,
                                 set_fixture_channel_align_in_store(services, device_id, fixture_id, channel_align));
}

OpStatus set_fixture_reverse(const Services& services, std::string_view device_id, std::string_view fixture_id,
                             bool reverse) {
    return devices_updated_if_ok(services, set_fixture_reverse_in_store(services, device_id, fixture_id, reverse));
}

OpStatus remove_fixture(const Services& services, std::string_view device_id, std::string_view fixture_id) {
    return devices_updated_if_ok(services, remove_fixture_in_store(services, device_id, fixture_id));
}

}  // namespace glowmere::operations
