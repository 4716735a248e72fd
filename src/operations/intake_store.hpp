#pragma once

// Intake: a project file or a deep link that arrived (command line, opened
// URLs, the deep-link plug-in) before the front end was listening. Each waits
// here until the front end takes it, once.

#include <optional>
#include <string>

#include "util/poisonable_mutex.hpp"

namespace glowmere::operations {

struct Intake {
    std::optional<std::string> pending_open_file;
    std::optional<std::string> pending_deep_link;
};

using IntakeStore = util::PoisonableMutex<Intake>;

}  // namespace glowmere::operations
