// Each origin of a live slot: the prefix of its ids and whether its start is
// announced, as the front end and MCP clients expect them.

#include "operations/slot_origin.hpp"

#include <gtest/gtest.h>

namespace operations = glowmere::operations;
using operations::SlotOrigin;
using operations::StartAnnouncement;

TEST(SlotOrigin, PrefixAndAnnouncementOfEachOrigin) {
    struct Case {
        SlotOrigin origin;
        const char* prefix;
        StartAnnouncement announcement;
    };
    const Case cases[] = {
        {SlotOrigin::Effect, "slot-", StartAnnouncement::Effect},
        {SlotOrigin::Lua, "lua-", StartAnnouncement::None},  // the script editor's start is not announced
        {SlotOrigin::Hfx, "hfx-", StartAnnouncement::None},
        {SlotOrigin::Mcp, "mcp-", StartAnnouncement::Effect},
        {SlotOrigin::McpLua, "mcp-lua-", StartAnnouncement::Script},
        {SlotOrigin::Cue, "cue-", StartAnnouncement::None},  // the cue announces itself
    };
    for (const auto& c : cases) {
        const auto rule = operations::slot_origin_rule(c.origin);
        EXPECT_EQ(rule.prefix, c.prefix);
        EXPECT_EQ(rule.announcement, c.announcement) << c.prefix;
    }
}
