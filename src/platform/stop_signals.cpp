/*
 * Turns SIGINT and SIGTERM into descriptor events. Both the thread mask and the signalfd use the
 * same set: a signal left unblocked would take its usual action instead of waiting for the
 * descriptor.
 */
#include "platform/stop_signals.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <stdexcept>

#include "util/os_error.hpp"

namespace glowmere::platform {
namespace {

sigset_t stop_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void block_stop_signals() {
    const sigset_t set = stop_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals() {
    const sigset_t set = stop_signal_set();
    fd_ = util::UniqueFd(::signalfd(-1, &set, SFD_CLOEXEC));
    if (!fd_) throw std::runtime_error("signalfd: " + util::os_error_text(errno));
}

void StopSignals::wait() const {
    pollfd p{fd_.get(), POLLIN, 0};
    // Polling does not consume the signal, so a later wait returns at once.
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace glowmere::platform
