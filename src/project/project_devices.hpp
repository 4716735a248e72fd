#pragma once

// `set_project_devices`: puts the device list of a freshly loaded project into
// the application state and tells the front end.

#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.hpp"
#include "project/device.hpp"
#include "util/poisonable_mutex.hpp"
#include "util/result.hpp"

namespace glowmere::project {

// Reads `devices_json` (a JSON array of devices) and marks every device
// Disconnected. Error: "Ungueltige Devicee-Daten: " and the reader's message.
util::Result<std::vector<Device>> read_project_devices(std::string_view devices_json);

// `State` is the application state; it holds the list as `devices`. The lock
// is held only to swap the list; the event goes out after it is released.
template <class State>
util::Status set_project_devices(util::PoisonableMutex<State>& state, platform::Shell& shell,
                                 std::string_view devices_json) {
    auto devices = read_project_devices(devices_json);
    if (!devices) return util::Err(std::move(devices).error());
    std::vector<Device> previous;
    {
        auto guard = state.lock();
        if (!guard) return util::Err("Mutex-Sperre fehlgeschlagen: " + guard.error().message());
        previous.swap(guard.value()->devices);
        guard.value()->devices = std::move(devices).value();
    }
    shell.emit_event("geraete-aktualisiert", "null");
    return util::Ok();
}

}  // namespace glowmere::project
