#pragma once

// The running capture's handles, kept while capture runs and empty
// otherwise. Replacing or clearing the value drops the handles, which
// signals both audio threads to end.

#include <optional>

#include "audio/capture_handles.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::operations {

using AudioStore = util::PoisonableMutex<std::optional<audio::AudioCaptureHandles>>;

}  // namespace glowmere::operations
