/*
 * Draws fresh ids and checks their text form on 100 of them and their distinctness on 1000.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "util/uuid.hpp"

using glowmere::util::new_uuid_v4;

TEST(Uuid, VersionFourLowerCaseHyphenated) {
    // 8-4-4-4-12 lower-case hex; version nibble 4; variant bits 10xx.
    const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    for (int i = 0; i < 100; ++i) {
        std::string id = new_uuid_v4();
        // ASSERT ends the test on a wrong length, so the read at index 14 below stays inside the
        // string.
        ASSERT_EQ(id.size(), 36u);
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        EXPECT_EQ(id[14], '4');
    }
}

TEST(Uuid, ThousandIdsAreDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) seen.insert(new_uuid_v4());
    EXPECT_EQ(seen.size(), 1000u);
}
