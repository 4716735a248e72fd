/*
 * Derives a server's connection cap from the process's soft descriptor limit, using the fixed
 * maximum when that limit is unlimited or cannot be read.
 */
#include "platform/http/limits.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace glowmere::platform::http {

std::size_t connection_cap(std::size_t open_files) {
    // 400 descriptors give 100, 20 give 8, 4096 give 256.
    return std::clamp<std::size_t>(open_files / 4, 8, kMaxConnections);
}

std::size_t default_connection_cap() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMaxConnections;
    return connection_cap(static_cast<std::size_t>(limit.rlim_cur));
}

}  // namespace glowmere::platform::http
