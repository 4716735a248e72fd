// An operation's failure is a kind and, for some kinds, the detail a door
// words it with; two failures are equal when both agree.

#include "operations/operation_error.hpp"

#include <gtest/gtest.h>

namespace operations = glowmere::operations;
using operations::ErrorKind;

TEST(OperationError, KindAndDetailTravelTogether) {
    const operations::OpStatus ok = operations::op_ok();
    EXPECT_TRUE(ok.ok());
    const operations::OpStatus missing = operations::op_err(ErrorKind::DeviceNotFound, "dev-1");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, ErrorKind::DeviceNotFound);
    EXPECT_EQ(missing.error().detail, "dev-1");
    EXPECT_EQ(operations::operation_error(ErrorKind::QueueFull).detail, "");
    EXPECT_NE(operations::operation_error(ErrorKind::DeviceNotFound, "a"),
              operations::operation_error(ErrorKind::DeviceNotFound, "b"));
    EXPECT_NE(operations::operation_error(ErrorKind::FixtureNotFound, "a"),
              operations::operation_error(ErrorKind::DeviceNotFound, "a"));
}
