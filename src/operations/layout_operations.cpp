/*
 * Edits the LED layout in its own store, separate from the devices. The changing operations pass a
 * callback to change_layout, which runs it under the store's lock; canvas_config only reads and
 * locks for itself. Nothing is announced here.
 */
#include "operations/layout_operations.hpp"

#include "project/canvas_edits.hpp"

namespace glowmere::operations {
namespace {

// The callback's status becomes the result, and the lock is held until it returns.
template <class Change>
OpStatus change_layout(const Services& services, Change&& change) {
    auto locked = services.layout->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    return change(**locked);
}

}  // namespace

OpStatus set_canvas_size(const Services& services, std::optional<std::uint32_t> breite,
                         std::optional<std::uint32_t> hoehe, std::optional<std::uint32_t> polsterung) {
    return change_layout(services, [&](project::LedLayout& layout) {
        project::set_canvas_size(layout, breite, hoehe, polsterung);
        return op_ok();
    });
}

OpStatus place_canvas_fixture(const Services& services, std::string fixture_id, std::int32_t x, std::int32_t y,
                              std::optional<std::uint16_t> rotation) {
    return change_layout(services, [&](project::LedLayout& layout) {
        // The error is wrapped in OpStatus because both returns of the lambda must have the same
        // type for it to be deduced.
        if (!project::place_canvas_fixture(layout, std::move(fixture_id), x, y, rotation))
            return OpStatus(op_err(ErrorKind::NoCanvas));
        return op_ok();
    });
}

OpStatus remove_canvas_fixture(const Services& services, std::string_view fixture_id) {
    return change_layout(services, [&](project::LedLayout& layout) {
        // The edit's outcome is not looked at, so the call succeeds whether or not the fixture was
        // placed.
        project::remove_canvas_fixture(layout, fixture_id);
        return op_ok();
    });
}

OpStatus clear_canvas(const Services& services) {
    return change_layout(services, [](project::LedLayout& layout) {
        project::clear_canvas(layout);
        return op_ok();
    });
}

OpResult<std::optional<project::CanvasConfig>> canvas_config(const Services& services) {
    auto locked = services.layout->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    // The copy is made before the guard is released, so the caller can read it without the lock.
    return (*locked)->canvas;
}

OpStatus set_led_layout(const Services& services, project::LedLayout layout) {
    return change_layout(services, [&](project::LedLayout& stored) {
        stored = std::move(layout);
        return op_ok();
    });
}

}  // namespace glowmere::operations
