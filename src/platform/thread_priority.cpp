#include "platform/thread_priority.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace glowmere::platform {

void lower_this_thread_priority() {
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    // On Linux a thread id names one thread for PRIO_PROCESS.
    const auto tid = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0) return;
    ::setpriority(PRIO_PROCESS, tid, std::min(current + kBackgroundNiceness, 19));
}

}  // namespace glowmere::platform
