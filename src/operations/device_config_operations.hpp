#pragma once

// Applying the device configuration: the one point where device, fixture,
// group and canvas changes reach the render loop's outputs. A success is
// announced with "geraete-aktualisiert".

#include <vector>

#include "operations/operation_error.hpp"
#include "operations/services.hpp"
#include "project/device.hpp"

namespace glowmere::operations {

// Checks the rig's sizes (Refused with the builder's text, nothing changed),
// rewrites every fixture's pixel offset, builds the output configuration and
// sends it without waiting (RenderLoopMissing, QueueFull, QueueClosed; the
// rewritten offsets stay either way). Returns the device list as sent.
// The device store stays locked from the check to the send, so the message,
// the new offsets and the returned list describe one list.
OpResult<std::vector<project::Device>> apply_device_config(const Services& services);

}  // namespace glowmere::operations
