/*
 * Builds slot ids by appending numbers from one atomic counter to a prefix.
 */
#include "operations/slot_counter.hpp"

#include <atomic>

namespace glowmere::operations {
namespace {

std::atomic<std::uint64_t> slot_counter{1};

}  // namespace

// Relaxed order is enough: the atomic add alone makes numbers unique, and no other data depends on
// it.
std::uint64_t take_slot_number() { return slot_counter.fetch_add(1, std::memory_order_relaxed); }

std::string next_slot_id(std::string_view prefix) {
    std::string id(prefix);
    id += std::to_string(take_slot_number());
    return id;
}

}  // namespace glowmere::operations
