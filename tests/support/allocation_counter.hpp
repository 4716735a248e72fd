#pragma once

// Every test binary replaces the global operator new with a counting one, so
// a test can show that a hot path allocates nothing once warm.

namespace glowmere::testing {

// Number of operator new calls in this process so far.
long allocation_count();

// Number of operator new calls made by the calling thread so far (other
// threads of the process, such as a log or output writer, are not counted).
long thread_allocation_count();

}  // namespace glowmere::testing
