#pragma once

// The process-wide counter behind every slot id ("slot-1", "lua-2", "mcp-3",
// …). One counter for all origins, starting at 1, never reset: a number is
// taken only right before a start is sent, and an id is never handed out twice.

#include <cstdint>
#include <string>
#include <string_view>

namespace glowmere::operations {

// The next number (atomic fetch-and-add; the first call in a process gives 1).
std::uint64_t take_slot_number();

// `prefix` (the starting door's: "slot-", "lua-", …) followed by the next number in decimal.
std::string next_slot_id(std::string_view prefix);

}  // namespace glowmere::operations
