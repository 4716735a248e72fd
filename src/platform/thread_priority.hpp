#pragma once

// Scheduling priority of the calling thread.

namespace glowmere::platform {

// How much lower than the process the threads that run untrusted, possibly
// endless work (scripts) are scheduled, so that the render loop and the
// servers go first when the cores are busy.
inline constexpr int kBackgroundNiceness = 10;

// Lowers the calling thread's priority by kBackgroundNiceness, once per
// thread (it cannot be raised again without privileges). A refusal by the
// system is ignored: the work then runs at the usual priority.
void lower_this_thread_priority();

}  // namespace glowmere::platform
