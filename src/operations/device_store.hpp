#pragma once

// The device list and the network interface chosen for output: what the
// device, fixture and network operations change and apply_device_config turns
// into the render loop's outputs. One lock guards both, since an applied
// configuration must describe one list on one interface.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/device.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::operations {

struct DeviceState {
    std::vector<project::Device> devices;          // in insertion order
    std::optional<std::string> network_interface;  // IPv4 address chosen for output
};

using DeviceStore = util::PoisonableMutex<DeviceState>;

// The first device with exactly this id, or null.
project::Device* find_device(std::vector<project::Device>& devices, std::string_view id);

// The first fixture of `device` with exactly this id, or null.
project::LedFixture* find_fixture(project::Device& device, std::string_view id);

}  // namespace glowmere::operations
