#pragma once

#include <string>

namespace glowmere::util {

// A new random (version 4) UUID as 36 lower-case characters with hyphens,
// e.g. "0f8fad5b-d9cb-469f-a165-70867728950e".
std::string new_uuid_v4();

}  // namespace glowmere::util
