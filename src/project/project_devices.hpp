#pragma once

// Reading the device list of a freshly loaded project (`set_project_devices`).

#include <string_view>
#include <vector>

#include "project/device.hpp"
#include "util/result.hpp"

namespace glowmere::project {

// Reads `devices_json` (a JSON array of devices) and marks every device
// Disconnected. Error: "Ungueltige Devicee-Daten: " and the reader's message.
util::Result<std::vector<Device>> read_project_devices(std::string_view devices_json);

}  // namespace glowmere::project
