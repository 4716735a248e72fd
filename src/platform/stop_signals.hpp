#pragma once

// SIGINT and SIGTERM as a readable descriptor. The signals are blocked in
// every thread before any is started, so they never interrupt a thread; the
// event loop waits on this descriptor (alone, or next to standard input) and
// ends the application in order.

#include "util/unique_fd.hpp"

namespace glowmere::platform {

// Blocks SIGINT and SIGTERM in the calling thread; threads started from it
// afterwards inherit the mask. Call before starting any thread.
void block_stop_signals();

class StopSignals {
public:
    // A descriptor that becomes readable on SIGINT or SIGTERM. Call
    // block_stop_signals first. Fails with the system's text.
    StopSignals();

    int fd() const { return fd_.get(); }

    // Waits until one of the signals arrives.
    void wait() const;

private:
    util::UniqueFd fd_;
};

}  // namespace glowmere::platform
