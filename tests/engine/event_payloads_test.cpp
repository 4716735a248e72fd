/*
 * Compares three event payloads with their exact JSON text, which fixes key order, number form
 * (60.0 beside 60) and escaping.
 */
#include <gtest/gtest.h>

#include "engine/event_payloads.hpp"

using namespace glowmere::engine;

TEST(EventPayloads, KeysInTheirOrderAndTextsEscaped) {
    EXPECT_EQ(render_stats_payload(60.0, 1.25, 60), R"({"fps":60.0,"render_ms":1.25,"target_fps":60})");
    EXPECT_EQ(script_error_payload("lua-3", "bad \"x\"\n"), R"({"slot_id":"lua-3","message":"bad \"x\"\n"})");
    EXPECT_EQ(effect_stopped_payload("slot-1"), R"({"slot_id":"slot-1"})");
}
