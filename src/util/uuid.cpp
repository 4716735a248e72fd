/*
 * Formats a random libuuid value as lower-case text.
 */
#include "util/uuid.hpp"

#include <uuid/uuid.h>

namespace glowmere::util {

std::string new_uuid_v4() {
    uuid_t raw;
    uuid_generate_random(raw);
    // 36 characters plus the NUL libuuid writes.
    char text[37];
    uuid_unparse_lower(raw, text);
    return std::string(text, 36);
}

}  // namespace glowmere::util
