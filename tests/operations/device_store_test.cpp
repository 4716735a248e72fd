// Finding a device or a fixture in the store: the first with exactly the id
// asked for (ids are compared whole, case and all), none otherwise.

#include "operations/device_store.hpp"

#include <gtest/gtest.h>

namespace operations = glowmere::operations;
namespace project = glowmere::project;

namespace {

// Looks ids up in a small device list built in memory and checks which element comes back. The
// helper builds each device by moving its strings in and adding one fixture per id given, so a
// device without ids has none. Found devices are told apart by name and found fixtures by address.
project::Device device(std::string id, std::string name, std::vector<std::string> fixture_ids = {}) {
    project::Device d;
    d.id = std::move(id);
    d.name = std::move(name);
    for (auto& fixture_id : fixture_ids) {
        project::LedFixture f;
        f.id = std::move(fixture_id);
        f.name = "of " + d.name;
        d.fixtures.push_back(std::move(f));
    }
    return d;
}

}  // namespace

TEST(DeviceStore, TheFirstWithExactlyThatId) {
    std::vector<project::Device> devices{device("a", "first", {"f", "f", "g"}), device("b", "second"),
                                         device("a", "duplicate")};
    struct Case {
        const char* id;
        const char* found;  // the device's name; null: none
    };
    // "A" differs from a stored id by case alone and "a " by one trailing space, so any folding or
    // trimming would turn these misses into hits.
    const Case cases[] = {{"a", "first"}, {"b", "second"}, {"A", nullptr}, {"", nullptr}, {"a ", nullptr}};
    for (const auto& c : cases) {
        auto* found = operations::find_device(devices, c.id);
        if (!c.found) {
            EXPECT_EQ(found, nullptr) << c.id;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.id;
        EXPECT_EQ(found->name, c.found);
    }
    auto& first = devices[0];
    // Both "f" fixtures carry the name "of first", so only the address shows that the earlier one
    // was chosen.
    EXPECT_EQ(operations::find_fixture(first, "f"), &first.fixtures[0]);
    EXPECT_EQ(operations::find_fixture(first, "g"), &first.fixtures[2]);
    EXPECT_EQ(operations::find_fixture(first, "F"), nullptr);
    EXPECT_EQ(operations::find_fixture(devices[1], "f"), nullptr);
    std::vector<project::Device> none;
    EXPECT_EQ(operations::find_device(none, "a"), nullptr);
}
