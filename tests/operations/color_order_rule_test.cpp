// A colour order fits when it is empty or names one channel per colour of
// the LED type (3 for RGB, 4 for RGBW, 5 for RGBCCT, 2 for CCT).

#include "operations/color_order_rule.hpp"

#include <gtest/gtest.h>

namespace operations = glowmere::operations;
using glowmere::project::LedType;

TEST(ColorOrderRule, EmptyOrOneEntryPerChannel) {
    struct Case {
        LedType type;
        std::size_t channels;
    };
    const Case cases[] = {{LedType::RGB, 3}, {LedType::RGBW, 4}, {LedType::RGBCCT, 5}, {LedType::CCT, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        EXPECT_TRUE(operations::color_order_fits(c.type, {}));
        EXPECT_TRUE(operations::color_order_fits(c.type, std::vector<std::uint8_t>(c.channels, 0)));
        EXPECT_FALSE(operations::color_order_fits(c.type, std::vector<std::uint8_t>(c.channels - 1, 0)));
        EXPECT_FALSE(operations::color_order_fits(c.type, std::vector<std::uint8_t>(c.channels + 1, 0)));
    }
}
