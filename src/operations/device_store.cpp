/*
 * Both searches go front to back by exact id and return a pointer into the caller's own vector, so
 * it holds only until that vector grows, shrinks or is replaced.
 */
#include "operations/device_store.hpp"

#include <algorithm>

namespace glowmere::operations {

project::Device* find_device(std::vector<project::Device>& devices, std::string_view id) {
    auto it = std::find_if(devices.begin(), devices.end(), [&](const project::Device& d) { return d.id == id; });
    return it == devices.end() ? nullptr : &*it;
}

project::LedFixture* find_fixture(project::Device& device, std::string_view id) {
    auto it = std::find_if(device.fixtures.begin(), device.fixtures.end(),
                           [&](const project::LedFixture& f) { return f.id == id; });
    return it == device.fixtures.end() ? nullptr : &*it;
}

}  // namespace glowmere::operations
