#pragma once

// How an operation announces the state change it made: through the services'
// event sink, after its locks are released, and only when it succeeded. A
// failure to emit never fails the operation (events are a courtesy to the
// front end).

#include <string>
#include <string_view>
#include <utility>

#include "operations/operation_error.hpp"
#include "operations/services.hpp"

namespace glowmere::operations {

// Emits `name` with `payload_json` (one compact JSON value); nothing without a sink.
void announce(const Services& services, std::string_view name, std::string payload_json);

// "geraete-aktualisiert" with a null payload: the device list changed.
void announce_devices_updated(const Services& services);

// Passes `result` on and, when it is a success, announces the device list.
template <class T>
OpResult<T> devices_updated_if_ok(const Services& services, OpResult<T> result) {
    if (result) announce_devices_updated(services);
    return result;
}

}  // namespace glowmere::operations
