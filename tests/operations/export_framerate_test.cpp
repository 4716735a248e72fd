// The frame-rate range of each export format, at and just past its ends.

#include "operations/export_framerate.hpp"

#include <gtest/gtest.h>

namespace operations = glowmere::operations;
using operations::ExportFormat;

// Asks for each listed format's highest rate and then tries the rates 0, 1, the highest and one
// more, so that the limit reported and the limit enforced cannot drift apart.
TEST(ExportFramerate, EachFormatTakesOneUpToItsHighestRate) {
    struct Case {
        ExportFormat format;
        std::uint32_t highest;
    };
    const Case cases[] = {
        {ExportFormat::Scn, 120},     {ExportFormat::Wled, 255},         {ExportFormat::Tpm2Serial, 255},
        {ExportFormat::Tpm2Net, 255}, {ExportFormat::ArtnetStream, 255},
    };
    for (const auto& c : cases) {
        // All formats share the expectations below, so a failure needs the format's number to show
        // which one it was.
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(operations::highest_export_framerate(c.format), c.highest);
        EXPECT_FALSE(operations::export_framerate_allowed(c.format, 0));
        EXPECT_TRUE(operations::export_framerate_allowed(c.format, 1));
        EXPECT_TRUE(operations::export_framerate_allowed(c.format, c.highest));
        // This is 121 for Scn and 256 for the others, the first value that no longer fits in one
        // byte.
        EXPECT_FALSE(operations::export_framerate_allowed(c.format, c.highest + 1));
    }
}
