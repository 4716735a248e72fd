#pragma once

// Resident-memory checks on a child program built with AddressSanitizer. The
// instrumented program is a few hundred MiB resident before it does anything,
// and the sanitizer's quarantine holds freed blocks back (256 MiB by default)
// to catch late uses; neither is memory the program keeps. A test that
// measures what the program keeps starts the child with the quarantine off and,
// under the sanitizer, counts from the child's resident memory at its start.

#include <cstdlib>
#include <map>
#include <string>

namespace glowmere::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// ThreadSanitizer's shadow memory grows with every byte the program touches,
// a few times over: a ceiling on resident memory means nothing in such a build.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

// Under AddressSanitizer or ThreadSanitizer the allocators keep their own
// books (shadow memory, quarantine): a check of the heap's own figures has
// nothing to compare in such a build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// Environment for a child whose memory is measured: under AddressSanitizer,
// freed blocks are given back at once (nothing is added otherwise).
inline std::map<std::string, std::string> measured_child_environment() {
    if (!kAddressSanitizer) return {};
    const char* given = std::getenv("ASAN_OPTIONS");
    const std::string options = given ? given : "";
    return {{"ASAN_OPTIONS", options + (options.empty() ? "" : ":") + "quarantine_size_mb=0"}};
}

// The part of a resident figure a check holds the program to: all of it, or
// under AddressSanitizer what was added after the child's start.
inline long measured_kib(long kib, long start_kib) { return kAddressSanitizer ? kib - start_kib : kib; }

}  // namespace glowmere::testing
