/*
 * Moves single waiting values in and out of the intake store. The public functions only choose the
 * slot, by member pointer; take and keep do the locking.
 */
#include "operations/intake_operations.hpp"

#include <utility>

namespace glowmere::operations {
namespace {

// Reads and empties the slot under one lock, so two callers cannot both get the value. The
// exchange is needed because moving from an optional leaves it engaged, with a moved-from string
// inside.
OpResult<std::optional<std::string>> take(const Services& services, std::optional<std::string> Intake::*slot) {
    auto locked = services.intake->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    return std::exchange((**locked).*slot, std::nullopt);
}

// The last value wins: keeping a second path before the first is taken drops the first.
OpStatus keep(const Services& services, std::optional<std::string> Intake::*slot, std::string value) {
    auto locked = services.intake->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    (**locked).*slot = std::move(value);
    return op_ok();
}

}  // namespace

OpResult<std::optional<std::string>> take_pending_open_file(const Services& services) {
    return take(services, &Intake::pending_open_file);
}

OpResult<std::optional<std::string>> take_pending_deep_link(const Services& services) {
    return take(services, &Intake::pending_deep_link);
}

OpStatus keep_pending_open_file(const Services& services, std::string path) {
    return keep(services, &Intake::pending_open_file, std::move(path));
}

OpStatus keep_pending_deep_link(const Services& services, std::string link) {
    return keep(services, &Intake::pending_deep_link, std::move(link));
}

}  // namespace glowmere::operations
