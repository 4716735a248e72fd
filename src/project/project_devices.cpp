#include "project/project_devices.hpp"

#include "project/device_json.hpp"

namespace glowmere::project {

util::Result<std::vector<Device>> read_project_devices(std::string_view devices_json) {
    auto devices = deserialize_device_list(devices_json);
    if (!devices) return util::Err("Ungueltige Devicee-Daten: " + devices.error());
    // A loaded project never claims a live connection.
    for (auto& device : *devices) device.status = DeviceStatus::disconnected();
    return std::move(devices).value();
}

}  // namespace glowmere::project
