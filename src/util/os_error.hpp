#pragma once

#include <string>

namespace glowmere::util {

// The operating system's text for an errno value ("No such file or
// directory"), for callers to put behind their own prefix.
std::string os_error_text(int error_number);

}  // namespace glowmere::util
