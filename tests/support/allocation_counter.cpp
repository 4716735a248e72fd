/*
 * Replaces global operator new and delete with versions built on malloc and free, and counts the
 * new calls. The two scalar forms of new raise a process-wide and a per-thread counter together;
 * the array forms forward to them, so an array counts once. Deletes leave the counters alone, so a
 * test compares readings taken before and after.
 */
#include "support/allocation_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Relaxed order is enough, since no other data is published through this number.
std::atomic<long> g_allocations{0};
thread_local long t_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_allocations;
    // malloc(0) may return null, which would look like a failure here, so size 0 asks for one
    // byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The nothrow forms must come from the same allocator, or sanitizers report
// a mismatch for library code that uses them (std::stable_sort).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace glowmere::testing {

long allocation_count() { return g_allocations.load(std::memory_order_relaxed); }
long thread_allocation_count() { return t_allocations; }

}  // namespace glowmere::testing
