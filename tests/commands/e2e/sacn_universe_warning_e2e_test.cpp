// E1.31 receivers take universes 1 to 63999: applying a device configuration
// through the real program says on standard error, once per apply, which sACN
// route no receiver will take, naming the device and the universe; the
// routes are still applied, and other routes and protocols say nothing.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/bridge_process.hpp"

namespace glowmere::test {
namespace {

nlohmann::json fixture(const std::string& id, int universe, int leds) {
    return {{"id", id},           {"name", id},           {"led_type", "RGB"},
            {"start_address", 1}, {"universe", universe}, {"led_count", leds}};
}

nlohmann::json device(const std::string& id, const std::string& name, const std::string& protocol, int port,
                      nlohmann::json fixtures) {
    return {{"id", id},
            {"name", name},
            {"protocol", protocol},
            {"connection", {{"ip", "127.0.0.1"}, {"port", port}}},
            {"fixtures", std::move(fixtures)},
            {"status", "Disconnected"}};
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(SacnUniverseWarning, EachApplyWarnsOncePerUniverseNoReceiverTakes) {
    BridgeProcess bridge;
    const nlohmann::json devices = nlohmann::json::array({
        // Universe 0 and universe 1: only 0 is outside 1..63999.
        device("left", "Left wall", "Sacn", 5568, {fixture("a", 0, 10), fixture("b", 1, 10)}),
        // 200 RGB LEDs from universe 63999 spill into 64000.
        device("right", "Right wall", "Sacn", 5568, {fixture("c", 63999, 200)}),
        // Art-Net universe 0 is an ordinary universe.
        device("node", "Art-Net node", "ArtNet", 6455, {fixture("d", 0, 10)}),
    });
    const auto set = bridge.call("set_project_devices", {{"devicesJson", devices.dump()}});
    ASSERT_TRUE(set.contains("ok")) << set;
    for (int apply = 0; apply < 2; ++apply) {
        const auto answer = bridge.call("apply_device_config");
        ASSERT_TRUE(answer["ok"].is_string()) << answer;  // the routes are applied all the same
    }
    EXPECT_EQ(bridge.close_and_wait(), 0);
    const std::string stderr_text = bridge.stderr_text();
    const std::string left =
        "[WARN] [device_commands] sACN device 'Left wall' sends universe 0, which E1.31 receivers ignore "
        "(they take 1 to 63999)";
    const std::string right =
        "[WARN] [device_commands] sACN device 'Right wall' sends universe 64000, which E1.31 receivers ignore "
        "(they take 1 to 63999)";
    EXPECT_EQ(count(stderr_text, left), 2u) << stderr_text;
    EXPECT_EQ(count(stderr_text, right), 2u) << stderr_text;
    EXPECT_EQ(count(stderr_text, "E1.31 receivers ignore"), 4u) << stderr_text;
}

}  // namespace
}  // namespace glowmere::test
