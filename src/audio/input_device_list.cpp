/*
 * Reads the default input's name first, then walks the host's input devices and marks the entries
 * whose name equals it.
 */
#include "audio/input_device_list.hpp"

#include <optional>

namespace glowmere::audio {

util::Result<std::vector<InputDeviceEntry>> list_input_devices(AudioHost& host) {
    // Stays empty without a default input or a readable name for it; the list is then still
    // returned, with no entry marked.
    std::optional<std::string> default_name;
    if (auto device = host.default_input_device()) default_name = host.device_name(*device);

    auto devices = host.input_devices();
    if (!devices) return util::Err(std::move(devices).error());
    std::vector<InputDeviceEntry> entries;
    entries.reserve(devices->size());
    for (DeviceId device : *devices) {
        auto name = host.device_name(device);
        if (!name) continue;
        const bool is_default = default_name && *default_name == *name;
        entries.push_back(InputDeviceEntry{std::move(*name), is_default});
    }
    return entries;
}

}  // namespace glowmere::audio
