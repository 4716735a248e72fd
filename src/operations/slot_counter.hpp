#pragma once

// The process-wide counter behind every slot id ("slot-1", "lua-2", "mcp-3",
// …). One counter for all origins, starting at 1, never reset: a number is
// taken only right before a start is sent, and an id is never handed out twice.

#include <cstdint>
#include <string>
#include <string_view>

namespace glowmere::operations {

// Origin prefixes of slot ids.
inline constexpr std::string_view kSlotPrefixEffect = "slot-";
inline constexpr std::string_view kSlotPrefixLua = "lua-";
inline constexpr std::string_view kSlotPrefixHfx = "hfx-";
inline constexpr std::string_view kSlotPrefixMcp = "mcp-";
inline constexpr std::string_view kSlotPrefixMcpLua = "mcp-lua-";
inline constexpr std::string_view kSlotPrefixCue = "cue-";

// The next number (atomic fetch-and-add; the first call in a process gives 1).
std::uint64_t take_slot_number();

// `prefix` followed by the next number in decimal.
std::string next_slot_id(std::string_view prefix);

}  // namespace glowmere::operations
