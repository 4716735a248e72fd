#pragma once

// Who started a live slot, and what follows from it: the prefix of the slot's
// id and whether its start is announced to the front end. The front end's
// script editor, effect files and cue looks start slots without an
// "effekt-gestartet" of their own (a cue announces itself); an MCP client's
// script is announced with its source.

#include <string_view>

namespace glowmere::operations {

enum class SlotOrigin {
    Effect,  // the front end's built-in effect start
    Lua,     // the front end's script editor
    Hfx,     // an effect file played
    Mcp,     // an MCP client's built-in effect
    McpLua,  // an MCP client's script
    Cue,     // a cue's look
};

enum class StartAnnouncement {
    None,
    Effect,  // "effekt-gestartet" with the slot id, effect id and targets
    Script,  // the same with the script's source
};

struct SlotOriginRule {
    std::string_view prefix;  // "slot-", "lua-", "hfx-", "mcp-", "mcp-lua-", "cue-"
    StartAnnouncement announcement;
};

SlotOriginRule slot_origin_rule(SlotOrigin origin);

}  // namespace glowmere::operations
