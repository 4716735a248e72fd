/*
 * Maps each slot origin to its id prefix and start announcement in one stateless switch.
 */
#include "operations/slot_origin.hpp"

namespace glowmere::operations {

SlotOriginRule slot_origin_rule(SlotOrigin origin) {
    // There is no default label, so a compiler that checks enum switches can warn about a new
    // origin without a case.
    switch (origin) {
        case SlotOrigin::Effect: return {"slot-", StartAnnouncement::Effect};
        case SlotOrigin::Lua: return {"lua-", StartAnnouncement::None};
        case SlotOrigin::Hfx: return {"hfx-", StartAnnouncement::None};
        case SlotOrigin::Mcp: return {"mcp-", StartAnnouncement::Effect};
        case SlotOrigin::McpLua: return {"mcp-lua-", StartAnnouncement::Script};
        case SlotOrigin::Cue: return {"cue-", StartAnnouncement::None};
    }
    return {"slot-", StartAnnouncement::None};  // not reached: every origin is listed
}

}  // namespace glowmere::operations
