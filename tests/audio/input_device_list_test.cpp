/*
 * Checks how list_input_devices turns the host's devices into named entries with a default mark.
 * The mark follows the name and not the id, so devices sharing the default's name are all marked,
 * and a device without a readable name is left out.
 */
#include <gtest/gtest.h>

#include "audio/input_device_list.hpp"
#include "support/fake_audio_host.hpp"

namespace glowmere::audio {
namespace {

using testing::FakeAudioHost;
using testing::FakeDevice;

FakeDevice named(std::optional<std::string> name) {
    FakeDevice d;
    d.name = std::move(name);
    return d;
}

TEST(InputDeviceList, NamesInOrderWithTheDefaultMarkedByName) {
    struct Case {
        const char* what;
        std::vector<std::optional<std::string>> names;
        std::optional<DeviceId> default_device;
        std::vector<InputDeviceEntry> expected;
    };
    // In the third case the default is id 2, named "default", so id 0 is marked as well. In the
    // fifth the default itself has no name, and the mark does not pass on to "Mic".
    const std::vector<Case> cases = {
        {"default in the middle", {"Mic", "USB", "Line"}, 1, {{"Mic", false}, {"USB", true}, {"Line", false}}},
        {"no default input", {"Mic", "USB"}, std::nullopt, {{"Mic", false}, {"USB", false}}},
        {"two share the default's name",
         {"default", "Mic", "default"},
         2,
         {{"default", true}, {"Mic", false}, {"default", true}}},
        {"unreadable names are left out", {"Mic", std::nullopt, "USB"}, 0, {{"Mic", true}, {"USB", false}}},
        {"unreadable default name marks none", {std::nullopt, "Mic"}, 0, {{"Mic", false}}},
        {"no devices", {}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        FakeAudioHost host;
        for (const auto& n : c.names) host.devices.push_back(named(n));
        // Ids are positions in the device list, so nameless devices count here although they are
        // missing from the result.
        host.default_device = c.default_device;
        auto listed = list_input_devices(host);
        ASSERT_TRUE(listed) << c.what;
        EXPECT_EQ(*listed, c.expected) << c.what;
    }
}

TEST(InputDeviceList, HostFailureIsItsOwnText) {
    FakeAudioHost host;
    // With a device present, an error shows that a failed listing is not turned into a partial or
    // empty list. The host's text comes through without the prefix that find_input_device adds.
    host.devices.push_back(named("Mic"));
    host.list_error = "Host error";
    auto listed = list_input_devices(host);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), "Host error");
}

}  // namespace
}  // namespace glowmere::audio
