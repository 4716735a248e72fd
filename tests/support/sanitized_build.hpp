#pragma once

// Whether this build runs under AddressSanitizer or ThreadSanitizer. Their
// allocators keep their own books (shadow memory, quarantine), so a test that
// measures memory has nothing to compare in such a build.

namespace glowmere::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace glowmere::testing
